// qmtool annotate and cards as a user runs them: the data file found through QSLMAP, the log
// on standard output or in a file, the summary and the errors on standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/input_file.h"
#include "list/builder.h"
#include "support/process_harness.h"
#include "support/temp_directory.h"
#include "support/test_logs.h"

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

  // A fixture of tools/qmtool/testdata, copied into the run's directory under its own name.
  std::string Fixture(const std::string& name) {
    return tool::ReadWholeFile(std::string(QM_SOURCE_DIR) + "/tools/qmtool/logs/testdata/" + name);
  }

  // Writes `head`, `size` bytes of `fill` and `tail` as `name`, a piece at a time.
  void WriteBig(const std::string& name, const std::string& head, size_t size, char fill,
                const std::string& tail) {
    std::ofstream out(directory_.path() / name, std::ios::binary);
    out << head;
    const std::string piece(1 << 20, fill);
    for (size_t left = size; left > 0; left -= std::min(left, piece.size()))
      out.write(piece.data(), static_cast<std::streamsize>(std::min(left, piece.size())));
    out << tail;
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

// Logs as real programs write them, each read by default and leniently: text that is no data
// specifier is kept where it stands and noted once (not under -q); what needs a guess is refused
// with the --lenient hint, and --lenient repairs it. What is written is compared byte for byte.
TEST_F(QmtoolLogsTest, LogsAsRealProgramsWriteThem) {
  struct Case {
    const char* log;
    std::vector<std::string> options;
    int status;
    const char* written;  // the fixture annotate writes; "" for nothing
    std::string errors;
  };
  const std::vector<Case> cases = {
      {"confirmation_report.adi",
       {},
       0,
       "confirmation_report.annotated.adi",
       "confirmation_report.adi: record 3, byte 405: note: \"<APP_CONFIRM_EOF>\" is no data "
       "specifier: it has no length, kept as text (so is any more of its kind, not listed)\n"},
      {"old_logger_export.adi",
       {},
       0,
       "old_logger_export.annotated.adi",
       "old_logger_export.adi: header, byte 71: note: \"<logger-support@example.net>\" is no data "
       "specifier: it has no length, kept as text (so is any more of its kind, not listed)\n"
       "old_logger_export.adi: record 1, byte 196: note: \"<Seq (S):3>\" is no data specifier: "
       "ADIF allows no blank, comma, colon, angle or curly bracket in a field name, kept as text "
       "(so is any more of its kind, not listed)\n"},
      {"old_logger_export.adi",
       {"--lenient"},
       0,
       "old_logger_export.annotated.adi",
       "old_logger_export.adi: header, byte 71: note: \"<logger-support@example.net>\" is no data "
       "specifier: it has no length, kept as text (so is any more of its kind, not listed)\n"
       "old_logger_export.adi: record 1, byte 196: note: \"<Seq (S):3>\" is no data specifier: "
       "ADIF allows no blank, comma, colon, angle or curly bracket in a field name, kept as text "
       "(so is any more of its kind, not listed)\n"},
      {"old_logger_export.adi", {"-q"}, 0, "old_logger_export.annotated.adi", ""},
      {"two_headers.adi",
       {},
       1,
       "",
       "qmtool: two_headers.adi: record 2, byte 144: a second header: an <EOH> after the first "
       "header or a record; --lenient repairs it\nqmtool: nothing written\n"},
      {"two_headers.adi",
       {"--lenient"},
       0,
       "two_headers.lenient.adi",
       "two_headers.adi: record 2, byte 144: repaired: a second header, read as a header\n"},
      {"swallowed_end.adi",
       {},
       1,
       "",
       "qmtool: swallowed_end.adi: record 1, byte 46: the value of NAME takes in the record's "
       "end: its length is 10, and a field follows the <EOR> at byte 58 within it; --lenient "
       "repairs it\nqmtool: nothing written\n"},
      {"swallowed_end.adi",
       {"--lenient"},
       0,
       "swallowed_end.lenient.adi",
       "swallowed_end.adi: record 1, byte 46: repaired: the value of NAME runs past the next tag "
       "or the end of the file: its length taken as 3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log + (c.options.empty() ? std::string() : " " + c.options[0]));
    std::string log = Fixture(c.log);
    directory_.Write(c.log, log);
    std::filesystem::remove(directory_.path() / "out.adi");
    std::vector<std::string> arguments = {"annotate", c.log, "-o", "out.adi"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    Run annotate = Qmtool(arguments);
    EXPECT_EQ(annotate.status, c.status);
    // The summary, the last line of a run that read the log, is another matter.
    std::string errors = annotate.errors;
    if (c.status == 0 && !errors.empty()) {
      EXPECT_NE(errors.find(": 2 QSOs read, "), std::string::npos) << errors;
      errors.erase(errors.rfind('\n', errors.size() - 2) + 1);
    }
    EXPECT_EQ(errors, c.errors);
    bool written = std::filesystem::exists(directory_.path() / "out.adi");
    EXPECT_EQ(written, *c.written != '\0');
    if (written && *c.written != '\0') {
      EXPECT_EQ(tool::ReadWholeFile((directory_.path() / "out.adi").string()), Fixture(c.written));
    }
    // cards reads the log as annotate does.
    std::vector<std::string> cards_arguments = {"cards", c.log, "--all"};
    if (c.options == std::vector<std::string>{"--lenient"}) cards_arguments.push_back("--lenient");
    EXPECT_EQ(Qmtool(cards_arguments).status, c.status);
  }
}

// No log sizes memory by what it declares or by one record, and no damage floods standard
// error: each run ends with bounded output and a bounded peak of memory (well above what the
// commands need, far below what these logs took before the bounds).
TEST_F(QmtoolLogsTest, BoundsOnValuesRecordsAndRepairs) {
  constexpr long kMostMemoryKb = 128L * 1024;
  std::string short_qsos;
  for (int i = 0; i < 36000; ++i) short_qsos += "<CALL:5>K1ABC<EOR>\n";
  WriteBig("billion.adi", short_qsos + "<CALL:999999999>", 1000000, 'x', "");
  WriteBig("record.adi", "<CALL:5>K1ABC<COMMENT:3>abc", size_t{300} << 20, 'x', "<EOR>\n");
  WriteBig("nuls.adi", "", size_t{20} << 20, '\0', "");
  std::string damaged;
  for (int i = 0; i < 100; ++i) damaged += "<CALL:5>K1ABC<NAME:9>Jim<EOR>\n";
  directory_.Write("damaged.adi", damaged);
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> errors;  // each line's beginning
  };
  const std::vector<Case> cases = {
      {{"annotate", "-q", "billion.adi", "-o", "out.adi"},
       1,
       {"qmtool: billion.adi: record 36001, byte 684000: the value of CALL runs past the end of "
        "the file: its length is 999999999, 1000000 bytes are left; --lenient repairs it",
        "qmtool: nothing written"}},
      {{"cards", "billion.adi"},
       1,
       {"qmtool: billion.adi: record 36001, byte 684000: the value of CALL runs past the end"}},
      {{"annotate", "-q", "record.adi", "-o", "out.adi"},
       1,
       {"qmtool: record.adi: record 1, byte 0: the record is longer than 16777216 bytes, the most "
        "a record may be; --lenient cannot repair it",
        "qmtool: nothing written"}},
      {{"cards", "--lenient", "record.adi"},
       1,
       {"qmtool: record.adi: record 1, byte 0: the record is longer than 16777216 bytes, the most "
        "a record may be; --lenient cannot repair it"}},
      {{"annotate", "-q", "--lenient", "nuls.adi"},
       1,
       {"nuls.adi: header, byte 0: repaired: a NUL byte, kept as it is (",
        "qmtool: nuls.adi: header, byte 0: the record is longer than 16777216 bytes"}},
      {{"annotate", "-q", "--lenient", "damaged.adi", "-o", "out.adi"},
       0,
       {"damaged.adi: record 1, byte 13: repaired: the value of NAME runs past the next tag",
        "damaged.adi: record 2, byte 43: repaired:",
        "damaged.adi: record 3, byte 73: repaired:",
        "damaged.adi: record 4, ",
        "damaged.adi: record 5, ",
        "damaged.adi: record 6, ",
        "damaged.adi: record 7, ",
        "damaged.adi: record 8, ",
        "damaged.adi: record 9, ",
        "damaged.adi: record 10, ",
        "damaged.adi: record 11, ",
        "damaged.adi: record 12, ",
        "damaged.adi: record 13, ",
        "damaged.adi: record 14, ",
        "damaged.adi: record 15, ",
        "damaged.adi: record 16, ",
        "damaged.adi: record 17, ",
        "damaged.adi: record 18, ",
        "damaged.adi: record 19, ",
        "damaged.adi: record 20, ",
        "damaged.adi: 80 more repairs, not listed"}},
  };
  for (const Case& c : cases) {
    std::string command;
    for (const std::string& argument : c.arguments) command += " " + argument;
    SCOPED_TRACE(command);
    ChildProgram child(QMTOOL_BINARY, c.arguments, directory_.path().string(), directory_.prefix());
    child.CloseStdin();
    std::optional<int> status = child.Wait();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == c.status);
    std::vector<std::string> lines;
    std::istringstream errors(child.stderr_text());
    for (std::string line; std::getline(errors, line);) lines.push_back(line);
    EXPECT_EQ(lines.size(), c.errors.size()) << child.stderr_text().substr(0, 2000);
    for (size_t i = 0; i < std::min(lines.size(), c.errors.size()); ++i)
      EXPECT_TRUE(lines[i].starts_with(c.errors[i])) << lines[i];
    EXPECT_LT(child.peak_memory_kb(), kMostMemoryKb);
  }
}

}  // namespace
}  // namespace qm::test
