#include "logs/annotate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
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
       "list, 2 from the base call, 1 NOT-via warning, 0 without CALL, 1 without a date, "
       "1 differing from the list (--differences)"},
      // No header, lower-case names, one field per line, an empty QSL_VIA, a "<" in a value, a
      // QSO without CALL, a QSO older than every issue.
      {"no_header_lower.adi", "no_header_lower.annotated.adi",
       "LOG: 4 QSOs read, 1 filled, 0 already set, 0 with a QSL_VIA that is no call, 2 with no "
       "call to send via, 0 not in the "
       "list, 0 from the base call, 1 NOT-via warning, 1 without CALL, 0 without a date"},
      // A call that is not listed: this program's fields of an earlier annotation go.
      {"none_listed.adi", "none_listed.annotated.adi",
       "LOG: 2 QSOs read, 0 filled, 0 already set, 0 with a QSL_VIA that is no call, 0 with no "
       "call to send via, 1 not in the "
       "list, 0 from the base call, 0 NOT-via warnings, 0 without CALL, 0 without a date, 1 no "
       "longer listed"},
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

// Two issues of a list, a month apart: between them 5C5CW's manager changed, K1NOT's became a
// call not to send via, T0PIR turned out a pirate, K1GONE left the list and K1SENT's manager
// changed; 3D2AY's and K1OWN's routes stayed as they were.
constexpr const char* kNovemberList =
    "date 170 = 15 NOV 26\n"
    "*EA5YY   via Apartado 5, 03000 Alicante\n"
    "5C5CW    via EA5XX\n"
    "3D2AY    via *EA5YY\n"
    "K1NOT    via W1MGR\n"
    "T0PIR    via W2MGR\n"
    "K1GONE   via W3MGR\n"
    "K1OWN    via W4MGR\n"
    "K1SENT   via W5MGR\n";
constexpr const char* kDecemberList =
    "date 170 = 15 DEC 26\n"
    "*EA5YY   via Apartado 5, 03000 Alicante\n"
    "5C5CW    via EA5YY\n"
    "3D2AY    via *EA5YY\n"
    "K1NOT    not W1MGR\n"
    "T0PIR    via PIRATE\n"
    "K1OWN    via W4MGR\n"
    "K1SENT   via W6MGR\n";

struct AnnotatedWith {
  std::string log;
  std::string summary;
  std::vector<std::string> differences;  // the lines of --differences
};

AnnotatedWith AnnotateWith(const char* list, const std::string& log) {
  test::RouteDataInMemory data(list);
  RouteData route_data = data.Data();
  RouteBook book(route_data);
  AdifReader reader(test::SourceOf(log));
  StringSink out;
  AnnotatedWith annotated;
  AnnotateCounts counts =
      AnnotateLog(reader, book, {}, out, [&](const AnnotateDifference& difference) {
        annotated.differences.push_back(DifferenceLine("LOG", difference));
      });
  annotated.log = out.text();
  annotated.summary = AnnotateSummary("LOG", counts, 0, true);
  return annotated;
}

std::string Field(const std::string& name, const std::string& value) {
  return "<" + name + ":" + std::to_string(value.size()) + ">" + value;
}

// A log annotated with November's issue, then with December's, then with December's again.
TEST(AnnotateTest, ReannotationFollowsTheList) {
  const std::string date = "<QSO_DATE:8>20261120";
  auto qso = [&](const std::string& call, const std::string& fields = "") {
    return Field("CALL", call) + date + fields;
  };
  auto route = [](const std::string& text, const std::string& issue_date) {
    return (text.empty() ? "" : Field("APP_QM170_ROUTE", text)) + "<APP_QM170_ISSUE:3>170" +
           Field("APP_QM170_DATE", issue_date);
  };
  const std::string november = "20261115";
  const std::string december = "20261215";
  const std::string alicante = Field("APP_QM170_ADDRESS", "Apartado 5, 03000 Alicante");
  struct Case {
    const char* name;
    std::string log;
    std::optional<std::string> after_november;  // nullopt: December's list annotates the log
    std::string after_december;
    const char* counted;  // in December's summary
  };
  const std::vector<Case> cases = {
      {"FilledThenUpdated", qso("5C5CW") + "<EOR>\n",
       qso("5C5CW", Field("QSL_VIA", "EA5XX") + route("EA5XX", november)) + "<EOR>\n",
       qso("5C5CW", Field("QSL_VIA", "EA5YY") + route("EA5YY", december) + alicante) + "<EOR>\n",
       ", 1 updated"},
      // The address of a reference that the route names with or without its "*".
      {"RouteUnchanged", qso("3D2AY") + "<EOR>\n",
       qso("3D2AY", Field("QSL_VIA", "EA5YY") + route("EA5YY", november) + alicante) + "<EOR>\n",
       qso("3D2AY", Field("QSL_VIA", "EA5YY") + route("EA5YY", december) + alicante) + "<EOR>\n",
       "0 filled, 1 already set"},
      {"NowNotVia", qso("K1NOT") + "<EOR>\n",
       qso("K1NOT", Field("QSL_VIA", "W1MGR") + route("W1MGR", november)) + "<EOR>\n",
       qso("K1NOT", route("", december) + Field("APP_QM170_NOT_VIA", "W1MGR")) + "<EOR>\n",
       ", 1 removed"},
      {"NowAPirate", qso("T0PIR") + "<EOR>\n",
       qso("T0PIR", Field("QSL_VIA", "W2MGR") + route("W2MGR", november)) + "<EOR>\n",
       qso("T0PIR", route("a Pirate named Zorb.  Sorry about that!", december)) + "<EOR>\n",
       ", 1 removed"},
      {"LeftTheList", qso("K1GONE") + "<EOR>\n",
       qso("K1GONE", Field("QSL_VIA", "W3MGR") + route("W3MGR", november)) + "<EOR>\n",
       qso("K1GONE", Field("QSL_VIA", "W3MGR")) + "<EOR>\n", "0 not in the list"},
      // The operator's own QSL_VIA stays, and is counted and listed where the list differs.
      {"OperatorsOwnDiffers", qso("K1OWN", Field("QSL_VIA", "W9OWN")) + "<EOR>\n",
       qso("K1OWN", Field("QSL_VIA", "W9OWN") + route("W4MGR", november)) + "<EOR>\n",
       qso("K1OWN", Field("QSL_VIA", "W9OWN") + route("W4MGR", december)) + "<EOR>\n",
       ", 1 differing from the list"},
      // As the release before this one wrote it, in lower case, one field per line: its
      // APP_QM170_ROUTE tells that QSL_VIA came from the list.
      {"AnnotatedByAnEarlierRelease",
       "<call:5>5C5CW\n" + date + "\n<qsl_via:5>ea5xx\n<app_qm170_route:5>EA5XX\n" +
           "<app_qm170_issue:3>170\n<APP_QM170_DATE:8>20261115\n<eor>\n",
       std::nullopt,
       "<call:5>5C5CW\n" + date + "\n<qsl_via:5>EA5YY\n" + Field("APP_QM170_ROUTE", "EA5YY") +
           "\n<APP_QM170_ISSUE:3>170\n" + Field("APP_QM170_DATE", december) + "\n" + alicante +
           "\n<eor>\n",
       ", 1 updated"},
      // Once annotated, a QSO whose card was sent is kept byte for byte.
      {"CardSent", qso("K1SENT", "<QSL_SENT:1>y") + "<EOR>\n",
       qso("K1SENT", "<QSL_SENT:1>y" + Field("QSL_VIA", "W5MGR") + route("W5MGR", november)) +
           "<EOR>\n",
       qso("K1SENT", "<QSL_SENT:1>y" + Field("QSL_VIA", "W5MGR") + route("W5MGR", november)) +
           "<EOR>\n",
       ", 1 with QSL_SENT Y left alone"},
      // A field of this program's name that annotate does not write is the log's own.
      {"OtherFieldsOfTheNameKept", qso("3D2AY", "<APP_QM170_FOO:3>bar") + "<EOR>\n",
       qso("3D2AY", "<APP_QM170_FOO:3>bar" + Field("QSL_VIA", "EA5YY") + route("EA5YY", november) +
                        alicante) +
           "<EOR>\n",
       qso("3D2AY", "<APP_QM170_FOO:3>bar" + Field("QSL_VIA", "EA5YY") + route("EA5YY", december) +
                        alicante) +
           "<EOR>\n",
       "0 filled, 1 already set"},
  };
  std::string whole_log;
  std::string whole_annotated;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string before_december = c.log;
    if (c.after_november) {
      before_december = AnnotateWith(kNovemberList, c.log).log;
      EXPECT_EQ(before_december, *c.after_november);
    }
    AnnotatedWith annotated = AnnotateWith(kDecemberList, before_december);
    EXPECT_EQ(annotated.log, c.after_december);
    EXPECT_NE(annotated.summary.find(c.counted), std::string::npos) << annotated.summary;
    whole_log += before_december;
    whole_annotated += annotated.log;
  }
  // The whole log at once: each QSO as alone, the differing one listed, the counts summed.
  AnnotatedWith annotated = AnnotateWith(kDecemberList, whole_log);
  EXPECT_EQ(annotated.log, whole_annotated);
  EXPECT_EQ(annotated.summary,
            "LOG: 9 QSOs read, 0 filled, 3 already set, 0 with a QSL_VIA that is no call, 0 with "
            "no call to send via, 0 not in the list, 0 from the base call, 1 NOT-via warning, 0 "
            "without CALL, 0 without a date, 2 updated, 2 removed, 1 differing from the list, 1 "
            "no longer listed, 1 with QSL_SENT Y left alone");
  EXPECT_EQ(
      annotated.differences,
      std::vector<std::string>{"LOG: differs: K1OWN 20261120: QSL_VIA \"W9OWN\", the list: W4MGR"});
  // Annotating again with the same list changes nothing.
  EXPECT_EQ(AnnotateWith(kDecemberList, annotated.log).log, annotated.log);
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
