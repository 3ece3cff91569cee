#include "logs/annotate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/atomic_file.h"
#include "common/input_file.h"
#include "list/builder.h"
#include "logs/log_commands.h"
#include "support/memory_io.h"
#include "support/read_whole_file.h"
#include "support/temp_directory.h"
#include "support/test_logs.h"

namespace qm::tool {
namespace {

std::string Fixture(const std::string& name) {
  return ReadWholeFile(std::string(QM_SOURCE_DIR) + "/tools/qmtool/logs/testdata/" + name);
}

struct Annotated {
  std::string log;
  std::string summary;
};

Annotated Annotate(const std::string& log, AnnotateOptions options = {}) {
  test::RouteDataInMemory data;
  RouteData route_data = data.Data();
  RouteBook book(route_data);
  AdifReader reader(test::SourceOf(log));
  StringSink out;
  AnnotateCounts counts = AnnotateLog(reader, book, options, out);
  return {out.text(), AnnotateSummary("LOG", counts, 0)};
}

// Real-looking logs, each annotated and compared byte for byte with what it should give.
TEST(AnnotateTest, FixturesComeOutAsExpected) {
  struct Case {
    const char* log;
    const char* expected;  // nullptr: the log itself, none of whose calls is listed
    const char* summary;
  };
  const std::vector<Case> cases = {
      // A header with a user-defined field, CR LF, one QSO per line, type indicators, a UTF-8
      // name, a QSL_VIA of its own, another program's field, compound calls, no date.
      {"header_crlf.adi", "header_crlf.annotated.adi",
       "LOG: 5 QSOs read, 3 filled, 1 already set, 0 with a QSL_VIA that is no call, 0 with no "
       "call to send via, 1 not in the "
       "list, 2 from the base call, 1 NOT-via warning, 0 without CALL, 1 without a date"},
      // No header, lower-case names, one field per line, an empty QSL_VIA, a "<" in a value, a
      // QSO without CALL, a QSO older than every issue.
      {"no_header_lower.adi", "no_header_lower.annotated.adi",
       "LOG: 4 QSOs read, 1 filled, 0 already set, 0 with a QSL_VIA that is no call, 2 with no "
       "call to send via, 0 not in the "
       "list, 0 from the base call, 1 NOT-via warning, 1 without CALL, 0 without a date"},
      {"none_listed.adi", nullptr,
       "LOG: 2 QSOs read, 0 filled, 0 already set, 0 with a QSL_VIA that is no call, 0 with no "
       "call to send via, 2 not in the "
       "list, 0 from the base call, 0 NOT-via warnings, 0 without CALL, 0 without a date"},
      // Annotated before: this program's own fields are replaced, not added again.
      {"annotated_before.adi", "annotated_before.annotated.adi",
       "LOG: 2 QSOs read, 1 filled, 1 already set, 0 with a QSL_VIA that is no call, 0 with no "
       "call to send via, 0 not in the "
       "list, 0 from the base call, 0 NOT-via warnings, 0 without CALL, 0 without a date"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    std::string log = Fixture(c.log);
    Annotated annotated = Annotate(log);
    EXPECT_EQ(annotated.log, c.expected ? Fixture(c.expected) : log);
    EXPECT_EQ(annotated.summary, c.summary);
    // Annotating the result again changes nothing.
    EXPECT_EQ(Annotate(annotated.log).log, annotated.log);
  }
}

TEST(AnnotateTest, OptionsAndTheQsoFields) {
  struct Case {
    const char* name;
    std::string log;
    AnnotateOptions options;
    std::string expected;
  };
  const std::string k1abc_march = "<CALL:5>K1ABC<QSO_DATE:8>20260315";
  const std::string issue_160 =
      "<APP_QM170_ROUTE:5>N4DXM<APP_QM170_ISSUE:3>160<APP_QM170_DATE:8>20260215"
      "<APP_QM170_ADDRESS:20>Box 44, Sample Falls";
  const std::string issue_170 =
      "<APP_QM170_ROUTE:5>W2XYZ<APP_QM170_ISSUE:3>170<APP_QM170_DATE:8>20261215";
  const std::vector<Case> cases = {
      {"DateRule",
       k1abc_march + "<EOR>",
       {},
       k1abc_march + "<QSL_VIA:5>N4DXM" + issue_160 + "<EOR>"},
      {"Current",
       k1abc_march + "<EOR>",
       {true, false},
       k1abc_march + "<QSL_VIA:5>W2XYZ" + issue_170 + "<EOR>"},
      {"OwnViaKept",
       k1abc_march + "<QSL_VIA:4>W1AB<EOR>",
       {},
       k1abc_march + "<QSL_VIA:4>W1AB" + issue_160.substr(0, issue_160.find("<APP_QM170_ADDRESS")) +
           "<EOR>"},
      {"OverwriteKeepsNameAndType",
       k1abc_march + "<qsl_via:4:S>W1AB<EOR>",
       {false, true},
       k1abc_march + "<qsl_via:5:S>N4DXM" + issue_160 + "<EOR>"},
      {"CallInLowerCaseWithBlanks",
       "<CALL:7> k1abc <QSO_DATE:8>20261216<EOR>",
       {},
       "<CALL:7> k1abc <QSO_DATE:8>20261216<QSL_VIA:5>W2XYZ" + issue_170 + "<EOR>"},
      {"NotInTheCurrentIssue",
       "<CALL:6>OLD1AB<QSO_DATE:8>20261216<EOR>",
       {true, false},
       "<CALL:6>OLD1AB<QSO_DATE:8>20261216<EOR>"},
      {"TextFileRouteNeverInQslVia",
       "<CALL:4>HELP<EOR>",
       {},
       "<CALL:4>HELP<APP_QM170_ROUTE:8>HELP.TXT<APP_QM170_ISSUE:3>170"
       "<APP_QM170_DATE:8>20261215<EOR>"},
      {"CallbookNeverInQslVia",
       "<CALL:5>ZL9CB<EOR>",
       {},
       "<CALL:5>ZL9CB<APP_QM170_ROUTE:25>CALLBOOK: 98 or later CBA<APP_QM170_ISSUE:3>170"
       "<APP_QM170_DATE:8>20261215<EOR>"},
      {"UnlistedPortable", "<CALL:7>K9ZZZ/P<EOR>", {}, "<CALL:7>K9ZZZ/P<EOR>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Annotate(c.log, c.options).log, c.expected);
  }
}

// The command on files: a bad log ends it with exit status 1 and a message that names the
// record and the byte; -o then writes nothing, standard output ends before the bad record.
TEST(AnnotateCommandTest, BadLogsStrictAndLenient) {
  const std::string good = "<CALL:5>K1ABC<QSO_DATE:8>20261220<EOR>\n";
  const std::string annotated =
      "<CALL:5>K1ABC<QSO_DATE:8>20261220<QSL_VIA:5>W2XYZ<APP_QM170_ROUTE:5>W2XYZ"
      "<APP_QM170_ISSUE:3>170<APP_QM170_DATE:8>20261215<EOR>\n";
  const std::string bad = "<CALL:5>K1ABC<NAME:99>Bob<EOR>\n";
  qm::test::TempDirectory directory;
  directory.Write("QM170.OVL", BuildDataFile(ParseRouteList(test::kLogRouteList, "list")));
  directory.Write("log.adi", good + bad + good);
  std::string log = (directory.path() / "log.adi").string();
  std::string output = (directory.path() / "out.adi").string();
  directory.Write("out.adi", "old file");

  struct Case {
    const char* name;
    bool to_file;
    bool lenient;
    int status;
    std::string written;  // to standard output or to the file
    const char* message;  // a part of what goes to standard error
  };
  const std::vector<Case> cases = {
      // The line end after the good record belongs to the bad one, the text before its fields.
      {"StrictToStandardOutput", false, false, 1, annotated.substr(0, annotated.size() - 1),
       "log.adi: record 2, byte 52: the value of NAME runs past the end of the file"},
      {"StrictToFile", true, false, 1, "old file", "nothing written"},
      {"LenientToFile", true, true, 0,
       annotated +
           "<CALL:5>K1ABC<NAME:3>Bob<QSL_VIA:5>W2XYZ<APP_QM170_ROUTE:5>W2XYZ"
           "<APP_QM170_ISSUE:3>170<APP_QM170_DATE:8>20261215<EOR>\n" +
           annotated,
       "log.adi: record 2, byte 52: repaired: the value of NAME runs past"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogArguments arguments;
    arguments.Log = log;
    arguments.Output = c.to_file ? output : "";
    arguments.Lenient = c.lenient;
    qm::test::MemoryIo io(directory.prefix());
    EXPECT_EQ(qm::test::RunAsQmtool(RunAnnotate, arguments, ExitPolicy::kFailureIsOne, io),
              c.status);
    EXPECT_EQ(c.to_file ? ReadWholeFile(output) : io.out(), c.written);
    EXPECT_NE(io.errors().find(c.message), std::string::npos) << io.errors();
    // No temporary file is left beside the output.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()),
                            std::filesystem::directory_iterator()),
              3);
  }
}

TEST(AnnotateCommandTest, RefusesToWriteOntoItsInputOrWithoutData) {
  qm::test::TempDirectory directory;
  directory.Write("QM170.OVL", BuildDataFile(ParseRouteList(test::kLogRouteList, "list")));
  const std::string log_text = "<CALL:5>K1ABC<EOR>\n";
  directory.Write("log.adi", log_text);
  std::string log = (directory.path() / "log.adi").string();
  std::filesystem::create_symlink(log, directory.path() / "link.adi");
  struct Case {
    const char* name;
    std::string output;
    std::string qslmap;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"SamePath", log, directory.prefix(), "the input"},
      {"OtherSpelling", directory.prefix() + "./log.adi", directory.prefix(), "the input"},
      {"Symlink", directory.prefix() + "link.adi", directory.prefix(), "the input"},
      {"NoDataFile", directory.prefix() + "out.adi", "/nonexistent/", "QM170.OVL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogArguments arguments;
    arguments.Log = log;
    arguments.Output = c.output;
    qm::test::MemoryIo io(c.qslmap);
    EXPECT_EQ(qm::test::RunAsQmtool(RunAnnotate, arguments, ExitPolicy::kFailureIsOne, io), 1);
    EXPECT_NE(io.errors().find(c.message), std::string::npos) << io.errors();
    EXPECT_EQ(ReadWholeFile(log), log_text);
    EXPECT_FALSE(std::filesystem::exists(directory.path() / "out.adi"));
  }
}

}  // namespace
}  // namespace qm::tool
