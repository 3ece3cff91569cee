// A maintainer's month: the next issue from the last one and the month's reports of managers,
// compared with what it must be, told by diff, built and checked; and a year of such months.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/process_harness.h"
#include "support/temp_directory.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// Every kind of entry a maintainer writes by hand: comments, blank lines, the header, the text
// files, a reference and its address, a NOT-via route, a pirate, a callbook route, routes of
// older issues, one of them of issue 0.
const std::string kDecember =
    "# The club's list: kept by hand, renewed each month.\n"
    "header 1 = DX Club QSL List\n"
    "header 3 = Monthly issue\n"
    "\n"
    "date 170 = 15 DEC 26\n"
    "date 169 = 15 NOV 26\n"
    "date 160 = 15 FEB 26\n"
    "date 0 = 15 OCT 12\n"
    "\n"
    "# The help and the columns.\n"
    "HELP        file HELP.TXT\n"
    "KIP         file KIP.TXT\n"
    "DOR         file DOR.TXT\n"
    "*W3ABC      via P.O. Box 12, Sampletown\n"
    "K1ABC       via W2XYZ\n"
    "K1ABC       issue 169 via *W3ABC\n"
    "K1ABC       not W9BAD\n"
    "K2AAA       via W5AAA\n"
    "K3OLD       via K3MGR\n"
    "K3OLD       issue 0 via K3OLDER\n"
    "K4OLD       issue 160 via W4MGR\n"
    "VP8PIR      via PIRATE\n"
    "ZL9CB       via CALLBOOK(98CB)\n"
    "9M2TZ       issue 160 via N4DXM\n";

const std::string kReports =
    "DXCALL;MANAGER;YYYY-MM\n"
    "K1ABC;N1NEW;2027-01\n"     // a new manager
    "K2AAA;w5aaa;2026-12\n"     // the manager the call has
    "9M2TZ;W5QRM;2025-11\n"     // older than the call's newest route
    "DL1NEW;DL2MGR;2027-01\n"   // a new call
    "K1ABC;BAD LINE;2027-01\n"  // no callsign
    "K3OLD;K3MGR;2026-12\n";    // a repeat, of a call whose oldest route falls off

const std::string kJanuary =
    "# The club's list: kept by hand, renewed each month.\n"
    "header 1 = DX Club QSL List\n"
    "header 3 = Monthly issue\n"
    "\n"
    "date 170 = 01 JAN 27\n"
    "date 169 = 15 DEC 26\n"
    "date 168 = 15 NOV 26\n"
    "date 159 = 15 FEB 26\n"
    "date 156 = 01 NOV 25\n"
    "\n"
    "# The help and the columns.\n"
    "HELP        file HELP.TXT\n"
    "KIP         file KIP.TXT\n"
    "DL1NEW       via DL2MGR\n"
    "DOR         file DOR.TXT\n"
    "*W3ABC      via P.O. Box 12, Sampletown\n"
    "K1ABC        via N1NEW\n"
    "K1ABC       issue 169 via W2XYZ\n"
    "K1ABC       issue 168 via *W3ABC\n"
    "K1ABC       not W9BAD\n"
    "K2AAA       via W5AAA\n"
    "K3OLD       via K3MGR\n"
    "K4OLD       issue 159 via W4MGR\n"
    "VP8PIR      via PIRATE\n"
    "ZL9CB       via CALLBOOK(98CB)\n"
    "9M2TZ       issue 159 via N4DXM\n"
    "9M2TZ        issue 156 via W5QRM\n";

const std::string kBadLine =
    "REPORTS.csv:6: the manager \"BAD LINE\" is not a callsign (3 to 11 letters, digits and "
    "\"/\", with a letter and a digit): write the manager's call alone\n";

class ListMonthTest : public ::testing::Test {
 protected:
  ListMonthTest() {
    dir_.Write("december.routes", kDecember);
    dir_.Write("REPORTS.csv", kReports);
    for (const char* name : {"HELP.TXT", "KIP.TXT", "DOR.TXT"}) dir_.Write(name, "text\r\n");
  }

  ToolRun Run(const std::vector<std::string>& arguments) {
    return RunTool(QMTOOL_BINARY, arguments, dir_.path().string());
  }

  std::string Contents(const std::string& name) {
    std::ifstream file(dir_.path() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }

  qm::test::TempDirectory dir_;
};

TEST_F(ListMonthTest, NextIssueKeepsTheHandEntriesAndAppliesEachReport) {
  // A bad line is an error and nothing is written.
  ToolRun refused =
      Run({"import", "--into", "december.routes", "REPORTS.csv", "-o", "next.routes"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(
      refused.err,
      kBadLine + "REPORTS.csv: 1 error, nothing written; --skip-bad writes the other lines\n");
  EXPECT_FALSE(fs::exists(dir_.path() / "next.routes"));

  ToolRun made = Run(
      {"import", "--into", "december.routes", "REPORTS.csv", "--skip-bad", "-o", "next.routes"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "REPORTS.csv:6: left out: " + kBadLine.substr(sizeof("REPORTS.csv:6:")));
  EXPECT_EQ(made.out,
            "REPORTS.csv: 6 lines read after the header, 5 used, 1 left out, 0 duplicates merged; "
            "next.routes: december.routes 1 month on, 2 reports new, 2 repeated, 1 older, 1 left "
            "out; 1 old route fell off the end\n");
  std::vector<std::string> expected;
  std::vector<std::string> written;
  for (auto [text, lines] : {std::pair{kJanuary, &expected}, {Contents("next.routes"), &written}}) {
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      lines->push_back(text.substr(at, end - at));
      at = end + 1;
    }
  }
  EXPECT_EQ(written, expected);

  // diff tells the reports' changes, the route that fell off and the renumbering, once each.
  ToolRun diff = Run({"diff", "december.routes", "next.routes"});
  EXPECT_EQ(diff.status, 1) << diff.err;
  EXPECT_EQ(diff.out,
            "issue date: \"15 DEC 26\" -> \"01 JAN 27\"\n"
            "renumbered: 1 route unchanged under other issues of the same dates: each 1 issue "
            "further back (issue 160 of 15 FEB 26 is now 159)\n"
            "changed 9M2TZ\n"
            "  before  160  15 FEB 26  older    via      N4DXM\n"
            "  after   159  15 FEB 26  older    via      N4DXM\n"
            "  after   156  01 NOV 25  older    via      W5QRM\n"
            "added DL1NEW\n"
            "  after   170  01 JAN 27  current  via      DL2MGR\n"
            "changed K1ABC\n"
            "  before  170  15 DEC 26  current  via      W2XYZ\n"
            "  before  169  15 NOV 26  older    via      W3ABC\n"
            "  before  170  15 DEC 26  current  not-via  W9BAD\n"
            "  after   170  01 JAN 27  current  via      N1NEW\n"
            "  after   169  15 DEC 26  older    via      W2XYZ\n"
            "  after   168  15 NOV 26  older    via      W3ABC\n"
            "  after   170  01 JAN 27  current  not-via  W9BAD\n"
            "changed K3OLD\n"
            "  before  170  15 DEC 26  current  via      K3MGR\n"
            "  before    0  15 OCT 12  older    via      K3OLDER\n"
            "  after   170  01 JAN 27  current  via      K3MGR\n"
            "1 key added, 0 removed, 3 changed\n");

  // build and check pass on the next issue as on the last, with nothing to note.
  for (const char* list : {"december.routes", "next.routes"}) {
    ToolRun build = Run({"build", list, "-o", "QM170.OVL", "--text-dir", "."});
    EXPECT_EQ(build.status, 0) << list << ": " << build.err;
    EXPECT_EQ(build.err, "") << list;
    ToolRun check = Run({"check", "QM170.OVL"});
    EXPECT_EQ(check.status, 0) << list << ": " << check.out;
    EXPECT_EQ(check.err, "") << list;
    fs::rename(dir_.path() / "QM170.OVL", dir_.path() / (std::string(list) + ".OVL"));
  }
  // Built, the two issues differ as the lists do.
  ToolRun built_diff = Run({"diff", "december.routes.OVL", "next.routes.OVL"});
  EXPECT_EQ(built_diff.status, 1) << built_diff.err;
  EXPECT_EQ(built_diff.out, diff.out);
}

// What the command line and the last list decide: the month, the header, and what it refuses.
TEST_F(ListMonthTest, IssueMonthHeaderAndRefusals) {
  dir_.Write("header.routes",
             "# The club's banner.\nheader 1 = DX Club QSL List\nheader 3 = "
             "Quarterly issue\n");
  dir_.Write("one.csv", "K2AAA;W5AAA;2026-12\n");
  dir_.Write("undated.routes", "date 170 = ISSUE 9\nK1ABC via W2XYZ\n");
  dir_.Write("broken.routes", "date 170 = 15 DEC 26\nK1ABC vai W2XYZ\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;                 // what standard error starts with
    std::vector<std::string> lines;  // lines of the list written, each as written
  };
  const std::vector<Case> cases = {
      // Three months on: the older issues three back, the last current issue's date with them.
      {{"--issue-month", "2027-03", "-o", "next.routes"},
       0,
       "",
       {"date 170 = 01 MAR 27", "date 167 = 15 DEC 26", "date 166 = 15 NOV 26",
        "date 157 = 15 FEB 26", "K4OLD       issue 157 via W4MGR"}},
      {{"--header", "header.routes", "-o", "next.routes"},
       0,
       "",
       {"# The club's banner.", "header 3 = Quarterly issue", "K2AAA       via W5AAA"}},
      {{"--issue-month", "2026-12", "-o", "next.routes"},
       2,
       "qmtool: --issue-month 2026-12 is not after 2026-12, the month of the current issue of "
       "december.routes; give a later month, or leave it out for 2027-01\n",
       {}},
      {{"--issue-month", "2026-11", "-o", "next.routes"},
       2,
       "qmtool: --issue-month 2026-11 is not after",
       {}},
      {{"-o", "december.routes"},
       1,
       "qmtool: december.routes: this is the input december.routes",
       {}},
      {{"-o", "help.txt"}, 1, "qmtool: help.txt: this is the text file HELP.TXT", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"import", "--into", "december.routes", "one.csv"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    std::string command;
    for (const std::string& argument : arguments) command += " " + argument;
    SCOPED_TRACE(command);
    fs::remove(dir_.path() / "next.routes");
    ToolRun run = Run(arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
    std::string written = Contents("next.routes");
    EXPECT_EQ(written.empty(), c.lines.empty()) << written;
    for (const std::string& line : c.lines)
      EXPECT_NE(written.find("\n" + line + "\n"), std::string::npos) << line << "\n" << written;
    // --header stands in place of the last list's header lines.
    if (!c.lines.empty()) {
      EXPECT_EQ(written.find("Monthly issue") == std::string::npos, c.arguments[0] == "--header");
    }
  }
  // A last list that cannot be the last issue, each refused with what to do instead.
  ASSERT_EQ(Run({"build", "-q", "december.routes", "-o", "december.OVL"}).status, 0);
  const std::pair<std::string, std::string> lasts[] = {
      {"undated.routes",
       "undated.routes:1: the current issue is dated \"ISSUE 9\", which names no month; date it "
       "as in date 170 = 15 DEC 26\n"},
      {"broken.routes", "broken.routes: 2 errors, nothing written\n"},
      {"december.OVL",
       "qmtool: december.OVL: this is a data file, not the route list of an issue; turn it into "
       "one with qmtool dump december.OVL -o LAST.routes, and give --into LAST.routes\n"},
  };
  for (const auto& [last, err] : lasts) {
    ToolRun run = Run({"import", "--into", last, "one.csv", "-o", "next.routes"});
    EXPECT_EQ(run.status, 1) << last;
    EXPECT_TRUE(run.err.ends_with(err)) << run.err;
    EXPECT_FALSE(fs::exists(dir_.path() / "next.routes"));
  }
  EXPECT_EQ(Contents("HELP.TXT"), "text\r\n");
}

// Twelve months in a row: a call with a new manager every month ends with twelve dated routes,
// its older ones further back, and no route is lost but those that pass issue 0.
TEST_F(ListMonthTest, AYearOfMonthsKeepsEveryRouteUntilIssueZero) {
  dir_.Write("last.routes",
             "date 170 = 15 DEC 26\ndate 160 = 15 FEB 26\ndate 20 = 15 JUN 14\ndate 5 = 15 JUL 13\n"
             "K1ABC via W2XYZ\nK1ABC issue 160 via W3OLD\nK5OLD issue 5 via W5OLD\n"
             "K6OLD issue 20 via W6OLD\n");
  int fell_off = 0;
  for (int month = 1; month <= 12; ++month) {
    std::string when = "2027-" + std::string(month < 10 ? "0" : "") + std::to_string(month);
    dir_.Write("month.csv", "K1ABC;M" + std::to_string(month) + "ABC;" + when + "\n");
    ToolRun run = Run({"import", "-q", "--into", "last.routes", "month.csv", "-o", "next.routes"});
    ASSERT_EQ(run.status, 0) << when << ": " << run.err;
    ToolRun told = Run({"import", "--into", "last.routes", "month.csv", "-o", "told.routes"});
    if (told.out.find("1 old route fell off") != std::string::npos) ++fell_off;
    fs::rename(dir_.path() / "next.routes", dir_.path() / "last.routes");
  }
  EXPECT_EQ(fell_off, 1);  // K5OLD's route, of issue 5, in the sixth month
  std::string last = Contents("last.routes");
  std::string routes = "K1ABC via M12ABC\n";
  std::string dates = "date 170 = 01 DEC 27\n";
  for (int month = 11; month >= 1; --month) {
    int issue = 170 - (12 - month);
    routes += "K1ABC issue " + std::to_string(issue) + " via M" + std::to_string(month) + "ABC\n";
    dates += "date " + std::to_string(issue) + " = 01 " +
             std::string("JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC")
                 .substr(static_cast<size_t>(month - 1) * 3, 3) +
             " 27\n";
  }
  routes += "K1ABC issue 158 via W2XYZ\nK1ABC issue 148 via W3OLD\nK6OLD issue 8 via W6OLD\n";
  dates += "date 158 = 15 DEC 26\ndate 148 = 15 FEB 26\ndate 8 = 15 JUN 14\n";
  std::string kept_routes;
  std::string kept_dates;
  for (size_t at = 0; at < last.size();) {
    size_t end = last.find('\n', at);
    std::string line = last.substr(at, end - at + 1);
    at = end + 1;
    std::string squeezed;
    for (char c : line) {
      if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += c;
    }
    if (squeezed.starts_with("date"))
      kept_dates += squeezed;
    else if (squeezed.starts_with("K") && !squeezed.starts_with("KIP"))
      kept_routes += squeezed;
  }
  EXPECT_EQ(kept_routes, routes);
  EXPECT_EQ(kept_dates, dates);
  ToolRun build = Run({"build", "-q", "last.routes", "-o", "QM170.OVL"});
  EXPECT_EQ(build.status, 0) << build.err;
}

// A last issue that fills a data file makes room for the month's new routes from its oldest
// issues, says so, and builds.
TEST_F(ListMonthTest, AFullLastIssueGivesWayFromItsOldestIssues) {
  fs::create_directory(dir_.path() / "full");
  std::string full = dir_.prefix() + "full";
  ASSERT_EQ(RunTool(QMTOOL_BINARY, {"generate", "-q", "-o", "full.routes"}, full).status, 0);
  dir_.Write("full/month.csv", "T0NEW;W2XYZ;2027-01\nT1NEW;W2XYZ;2027-01\n");
  ToolRun next = RunTool(
      QMTOOL_BINARY, {"import", "--into", "full.routes", "month.csv", "-o", "next.routes"}, full);
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(next.out,
            "month.csv: 2 lines read, 2 used, 0 left out, 0 duplicates merged; next.routes: "
            "full.routes 1 month on, 2 reports new, 0 repeated, 0 older, 0 left out; 0 old "
            "routes fell off the end, 2 routes of the oldest issues left out to fit a data file\n");
  ToolRun build =
      RunTool(QMTOOL_BINARY, {"build", "next.routes", "-o", "QM170.OVL", "--text-dir", "."}, full);
  EXPECT_EQ(build.status, 0) << build.err;
  EXPECT_NE(build.out.find("20359 routes"), std::string::npos) << build.out;
}

// An imported list has its help: "?" is answered, and generate never takes a text file's place.
TEST_F(ListMonthTest, ImportedListAnswersItsBannerAndGenerateKeepsTextFiles) {
  fs::create_directory(dir_.path() / "fresh");
  dir_.Write("fresh/LIST.csv", "K1ABC;W2XYZ;2026-12\n");
  ToolRun import =
      RunTool(QMTOOL_BINARY, {"import", "LIST.csv", "-o", "LIST.routes"}, dir_.prefix() + "fresh");
  ASSERT_EQ(import.status, 0) << import.err;
  ToolRun build =
      RunTool(QMTOOL_BINARY, {"build", "LIST.routes", "-o", "QM170.OVL"}, dir_.prefix() + "fresh");
  ASSERT_EQ(build.status, 0) << build.err;
  EXPECT_EQ(build.err, "");
  ProcessResult help =
      RunProcess(QM170_BINARY, {"?"}, "", dir_.prefix() + "fresh/", dir_.path() / "fresh");
  EXPECT_NE(help.output.find("How to use the route list"), std::string::npos) << help.output;

  // So has the next issue of a list that lacked them, beside the text files it had.
  fs::create_directory(dir_.path() / "next");
  dir_.Write("next/last.routes", "date 170 = 15 DEC 26\nK1ABC via W2XYZ\nKIP file KIP.TXT\n");
  dir_.Write("next/month.csv", "K1ABC;N1NEW;2027-01\n");
  for (const char* name : {"next/KIP.TXT", "next/DOR.TXT"}) dir_.Write(name, "own\r\n");
  ToolRun next =
      RunTool(QMTOOL_BINARY, {"import", "--into", "last.routes", "month.csv", "-o", "next.routes"},
              dir_.prefix() + "next");
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_TRUE(
      next.out.ends_with("; HELP.TXT written beside it; DOR.TXT there already, left as it is\n"))
      << next.out;
  EXPECT_EQ(Contents("next/DOR.TXT"), "own\r\n");
  EXPECT_EQ(Contents("next/KIP.TXT"), "own\r\n");
  ToolRun next_build =
      RunTool(QMTOOL_BINARY, {"build", "next.routes", "-o", "QM170.OVL", "--text-dir", "."},
              dir_.prefix() + "next");
  ASSERT_EQ(next_build.status, 0) << next_build.err;
  EXPECT_EQ(next_build.err, "");
  ProcessResult next_help =
      RunProcess(QM170_BINARY, {"?"}, "", dir_.prefix() + "next/", dir_.path() / "next");
  EXPECT_NE(next_help.output.find("How to use the route list"), std::string::npos)
      << next_help.output;

  // build and check note each banner entry a list lacks, and -q leaves the notes out.
  dir_.Write("bare.routes", "date 170 = 15 DEC 26\nK1ABC via W2XYZ\nKIP file KIP.TXT\n");
  ToolRun bare = Run({"build", "bare.routes", "-o", "bare.OVL"});
  EXPECT_EQ(bare.status, 0);
  EXPECT_EQ(bare.err,
            "bare.routes: note: no entry for HELP, and qm170's banner tells its user to type ?, "
            "which then is not found: add HELP file HELP.TXT, with HELP.TXT beside the data file\n"
            "bare.routes: note: no entry for DOR, and qm170's banner tells its user to type DOR, "
            "which then is not found: add DOR file DOR.TXT, with DOR.TXT beside the data file\n");
  ToolRun check = Run({"check", "bare.OVL"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.err.find("bare.OVL: note: no entry for HELP"), 0U) << check.err;
  EXPECT_EQ(std::count(check.err.begin(), check.err.end(), '\n'), 2);
  EXPECT_EQ(Run({"check", "-q", "bare.OVL"}).err, "");
  EXPECT_EQ(Run({"build", "-q", "bare.routes", "-o", "bare.OVL"}).err, "");

  dir_.Write("HELP.TXT", "the maintainer's own help\r\n");
  for (const char* output : {"HELP.TXT", "kip.txt", "./DOR.TXT"}) {
    ToolRun generate = Run({"generate", "-o", output});
    EXPECT_EQ(generate.status, 1) << output;
    EXPECT_EQ(generate.out, "") << output;
    EXPECT_NE(generate.err.find("nothing written"), std::string::npos) << generate.err;
  }
  EXPECT_EQ(Contents("HELP.TXT"), "the maintainer's own help\r\n");
  EXPECT_EQ(Contents("KIP.TXT"), "text\r\n");
}

}  // namespace
}  // namespace qm::test
