// qmtool annotate and cards as a user runs them: the data file found through QSLMAP, the log
// on standard output or in a file, the summary and the errors on standard error.
#include <gtest/gtest.h>

#include "builder.h"
#include "process_harness.h"
#include "temp_directory.h"
#include "test_logs.h"

namespace qm::test {
namespace {

class QmtoolLogsTest : public ::testing::Test {
 protected:
  QmtoolLogsTest() {
    directory_.Write("QM170.OVL",
                     tool::BuildDataFile(tool::ParseRouteList(tool::test::kLogRouteList, "list")));
  }

  struct Run {
    std::string out;
    std::string errors;
    int status = -1;
  };
  Run Qmtool(const std::vector<std::string>& arguments) {
    ChildProgram child(QMTOOL_BINARY, arguments, directory_.path().string(), directory_.prefix());
    child.CloseStdin();
    std::optional<int> status = child.Wait();
    Run run{child.stdout_text(), child.stderr_text(), -1};
    if (status && WIFEXITED(*status)) run.status = WEXITSTATUS(*status);
    return run;
  }

  TempDirectory directory_;
};

TEST_F(QmtoolLogsTest, AnnotateToStandardOutputAndToAFile) {
  const std::string qso = "<CALL:5>K1ABC<QSO_DATE:8>20261220<QSL_SENT:1>R<EOR>\n";
  const std::string annotated =
      "<CALL:5>K1ABC<QSO_DATE:8>20261220<QSL_SENT:1>R<QSL_VIA:5>W2XYZ<APP_QM170_ROUTE:5>W2XYZ"
      "<APP_QM170_ISSUE:3>170<APP_QM170_DATE:8>20261215<EOR>";
  directory_.Write("log.adi", qso + "<CALL:3>K9Z<EOR>\n");
  Run to_stdout = Qmtool({"annotate", "log.adi"});
  EXPECT_EQ(to_stdout.status, 0);
  EXPECT_EQ(to_stdout.out, annotated + "\n<CALL:3>K9Z<EOR>\n");
  EXPECT_EQ(to_stdout.errors,
            "log.adi: 2 QSOs read, 1 filled, 0 already set, 0 with no call to send via, 1 not in "
            "the list, 0 from the base call, 0 NOT-via warnings, 0 without CALL, 1 without a "
            "date\n");

  Run to_file = Qmtool({"annotate", "-q", "log.adi", "-o", "out.adi"});
  EXPECT_EQ(to_file.status, 0);
  EXPECT_EQ(to_file.out + to_file.errors, "");
  Run cards = Qmtool({"cards", "out.adi"});
  EXPECT_EQ(cards.status, 0);
  EXPECT_EQ(cards.out,
            "Bureau and other cards\n\nW2XYZ: 1 card\n  K1ABC         20261220            "
            "      \n\nTotal: 1 card in 1 group, 0 direct, 1 bureau and other\n");

  // A bad record: standard output ends before it, and the status is 1.
  directory_.Write("bad.adi", qso + "<CALL:5>K1ABC<NAME:10>Bob<EOR>\n" + qso);
  Run bad = Qmtool({"annotate", "bad.adi"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, annotated);
  EXPECT_EQ(bad.errors,
            "qmtool: bad.adi: record 2, byte 65: the value of NAME takes in the record's end: its "
            "length is 10, and a field follows the <EOR> at byte 77 within it; --lenient repairs "
            "it\n");
  Run lenient = Qmtool({"annotate", "--lenient", "-q", "bad.adi"});
  EXPECT_EQ(lenient.status, 0);
  EXPECT_EQ(lenient.errors,
            "bad.adi: record 2, byte 65: repaired: the value of NAME runs past the next tag or the "
            "end of the file: its length taken as 3\n");
  Run bad_cards = Qmtool({"cards", "bad.adi"});
  EXPECT_EQ(bad_cards.status, 1);
  EXPECT_EQ(bad_cards.out, "");
}

}  // namespace
}  // namespace qm::test
