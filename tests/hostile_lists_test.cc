// What a list or a log written to harm costs and shows: millions of bad lines are reported in a
// bounded report and in bounded memory, and the CSV of cards and diff opens in a spreadsheet
// without running what the files hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list/builder.h"
#include "support/process_harness.h"
#include "support/temp_directory.h"
#include "support/test_logs.h"

namespace qm::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's build is a Debug one, in which 8 million lines take over a minute, and its
// allocator holds up to 256 MB of freed memory in quarantine, so that the peak resident set
// says nothing of what qmtool keeps: there the rows run on 400 000 bad lines and 100 000
// repeated ones, and their memory is not checked. The report's bound and its exact count are
// checked all the same.
constexpr int kBadLines = 400'000;
constexpr int kRepeatedLines = 100'000;
constexpr bool kMemoryChecked = false;
#else
constexpr int kBadLines = 8'000'000;  // "x" a line: 16 MB, the most a list may hold
constexpr int kRepeatedLines = 1'000'000;
constexpr bool kMemoryChecked = true;
#endif

// What qmtool needs for a list of bad lines: the list's text (16 MB) and a hundred messages.
constexpr long kMostMemoryKb = 64 << 10;
// The million routes themselves take some 90 MB as read; a list of their faults took 900 MB.
constexpr long kMostMemoryForRoutesKb = 160 << 10;
constexpr size_t kMostReportBytes = 64 << 10;

std::string Repeated(const std::string& line, int times) {
  std::string text;
  text.reserve(line.size() * static_cast<size_t>(times));
  for (int k = 0; k < times; ++k) text += line;
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

class HostileListsTest : public ::testing::Test {
 protected:
  ToolRun Run(const std::vector<std::string>& arguments) {
    return RunTool(QMTOOL_BINARY, arguments, dir_.path().string());
  }

  TempDirectory dir_;
};

// Each command that reads a list reports at most a hundred faults, the first in line order,
// then how many more there are and their exact count, in memory that does not grow with them.
TEST_F(HostileListsTest, MillionsOfFaultsGiveABoundedReportInBoundedMemory) {
  dir_.Write("bad.routes", Repeated("x\n", kBadLines));
  dir_.Write("repeated.routes",
             "date 170 = 15 DEC 26\n" + Repeated("K1ABC via W2XYZ\n", kRepeatedLines));
  dir_.Write("good.csv", "K1ABC;W2XYZ;2026-12\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    int faults;  // every fault, exactly
    std::string last_line;
    long most_memory_kb;
  };
  // A line "x" is a route without a kind word; a list of them has no routes and no date of the
  // current issue besides. A repeated route repeats the first, and the last do not fit.
  const int bad = kBadLines;
  const std::vector<Case> cases = {
      {{"build", "bad.routes", "-o", "new.OVL"},
       1,
       bad + 2,
       "bad.routes: " + std::to_string(bad + 2) + " errors, nothing written",
       kMostMemoryKb},
      {{"diff", "bad.routes", "bad.routes"},
       2,
       bad + 2,
       "qmtool: " + std::to_string(bad + 2) + " errors in a route list; nothing compared",
       kMostMemoryKb},
      {{"import", "bad.routes", "-o", "new.routes"},
       1,
       bad + 1,
       "bad.routes: " + std::to_string(bad + 1) + " errors, nothing written",
       kMostMemoryKb},
      {{"import", "good.csv", "--header", "bad.routes", "-o", "new.routes"},
       1,
       bad,
       "bad.routes: " + std::to_string(bad) + " errors, nothing written",
       kMostMemoryKb},
      {{"build", "repeated.routes", "-o", "new.OVL"},
       1,
       kRepeatedLines,
       "repeated.routes: " + std::to_string(kRepeatedLines) + " errors, nothing written",
       kMostMemoryForRoutesKb},
  };
  for (const Case& c : cases) {
    std::string command;
    for (const std::string& argument : c.arguments) command += " " + argument;
    SCOPED_TRACE(command);
    ToolRun run = Run(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_LT(run.err.size(), kMostReportBytes);
    std::vector<std::string> lines = Lines(run.err);
    EXPECT_EQ(lines.size(), 102U) << run.err.substr(0, 1000);
    if (lines.size() != 102) continue;
    std::string file = c.arguments[c.arguments[0] == "import" && c.arguments.size() > 4 ? 3 : 1];
    EXPECT_EQ(lines[100],
              file + ": " + std::to_string(c.faults - 100) + " more errors, not listed");
    EXPECT_EQ(lines[101], c.last_line);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "new.OVL"));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "new.routes"));
    if (kMemoryChecked) {
      EXPECT_GT(run.peak_memory_kb, 0);
      EXPECT_LT(run.peak_memory_kb, c.most_memory_kb);
    }
  }
}

// Past a hundred faults the report lists the first hundred in line order, though they are
// found out of it, and counts the rest; --skip-bad bounds the lines it leaves out the same way.
TEST_F(HostileListsTest, AHundredFaultsAreListedAndTheRestCounted) {
  // The builder finds the repeats key by key, K1ABC's before K2ABC's above them.
  std::string list = "date 170 = 15 DEC 26\n" + Repeated("K2ABC via W2XYZ\n", 76) +
                     Repeated("K1ABC via W2XYZ\n", 76);
  std::string listed;
  for (int line = 3; line <= 103; ++line) {
    if (line == 78) continue;
    listed += "list.routes:" + std::to_string(line) + ": this route of " +
              (line < 78 ? "K2ABC repeats line 2" : "K1ABC repeats line 78") +
              ", and qm170 would show it twice: remove one of the two lines\n";
  }
  // import finds a line of too few fields as it reads it, and a month after the issue month
  // once it has read them all.
  std::string csv = "K1ABC;W2XYZ;2026-01\n";
  std::string left_out;
  for (int k = 0; k < 150; ++k) {
    std::string manager =
        "W2X" + std::string(1, static_cast<char>('A' + k / 26)) + static_cast<char>('A' + k % 26);
    csv += k % 2 == 0 ? "K1ABC;" + manager + ";2026-12\n" : "x\n";
    if (k >= 100) continue;
    left_out += "list.csv:" + std::to_string(k + 2) + ": left out: " +
                (k % 2 == 0 ? "the month 2026-12 comes after the issue month 2026-06: correct "
                              "the month, or give --issue-month 2026-12"
                            : "a line holds three fields, DXCALL;MANAGER;YYYY-MM, and this one "
                              "has 1: write it as K1ABC;W2XYZ;2026-12") +
                "\n";
  }
  dir_.Write("list.routes", list);
  dir_.Write("list.csv", csv);

  ToolRun build = Run({"build", "list.routes", "-o", "new.OVL"});
  EXPECT_EQ(build.status, 1);
  EXPECT_EQ(build.err, listed +
                           "list.routes: 50 more errors, not listed\n"
                           "list.routes: 150 errors, nothing written\n");

  ToolRun skipped =
      Run({"import", "--skip-bad", "--issue-month", "2026-06", "list.csv", "-o", "new.routes"});
  EXPECT_EQ(skipped.status, 0);
  EXPECT_EQ(skipped.err, left_out + "list.csv: 50 more lines left out, not listed\n");
  EXPECT_EQ(skipped.out,
            "list.csv: 151 lines read, 1 used, 150 left out, 0 duplicates merged; new.routes: 1 "
            "route of 1 call written; HELP.TXT, KIP.TXT and DOR.TXT written beside it\n");
}

// A cell that would run as a formula goes out as text, and a control character escaped, in
// both CSVs: cards' from a log's QSL_VIA, diff's from a list's routes. Signal reports stay
// numbers.
TEST_F(HostileListsTest, CsvCellsNeverRunAsFormulas) {
  dir_.Write("QM170.OVL",
             tool::BuildDataFile(tool::ParseRouteList(tool::test::kLogRouteList, "list")));
  std::string log;
  for (const std::string via :
       {"=HYPERLINK(\"http://x.example/\")", "@SUM(1)", "+SUM(A1:A9)", "\x1b[2J"}) {
    log +=
        "<CALL:5>C6AXX<QSO_DATE:8>20261220<TIME_ON:4>1200<BAND:3>20M<MODE:3>FT8<QSL_SENT:1>R"
        "<RST_SENT:3>-10<QSL_VIA:" +
        std::to_string(via.size()) + ">" + via + "<EOR>\n";
  }
  dir_.Write("log.adi", log);
  ToolRun cards =
      RunTool(QMTOOL_BINARY, {"cards", "--csv", "log.adi"}, dir_.path().string(), dir_.prefix());
  EXPECT_EQ(cards.status, 0);
  const std::string card =
      "N4DXM,C6AXX,20261220,1200,20M,FT8,-10,,N4DXM,\"Box 44, Sample Falls\",via,";
  EXPECT_EQ(cards.out,
            "via,call,qso_date,time_on,band,mode,rst_sent,qsl_sent_via,route,address,meaning,"
            "qsl_via_text\r\n" +
                card + "\"'=HYPERLINK(\"\"http://x.example/\"\")\"\r\n" + card + "'@SUM(1)\r\n" +
                card + "'+SUM(A1:A9)\r\n" + card + "\\x1b[2J\r\n");

  dir_.Write("old.routes", "date 170 = 15 DEC 26\nK1ABC via W2XYZ\n");
  dir_.Write("new.routes",
             "date 170 = 15 DEC 26\nK1ABC via \"=HYPERLINK(\\\"http://x.example/\\\")\"\n"
             "K1ABC via @SUM(1)\nK1ABC via +SUM(A1:A9)\n-10 via -10\n");
  ToolRun diff = Run({"diff", "--csv", "old.routes", "new.routes"});
  EXPECT_EQ(diff.status, 1);
  const std::string after = "changed,K1ABC,after,170,15 DEC 26,current,text,free-text,,";
  EXPECT_EQ(diff.out,
            "change,key,side,issue,date,current,kind,meaning,call,text\r\n"
            "added,-10,after,170,15 DEC 26,current,text,free-text,,-10\r\n"
            "changed,K1ABC,before,170,15 DEC 26,current,via,via,W2XYZ,W2XYZ\r\n" +
                after + "\"'=HYPERLINK(\"\"http://x.example/\"\")\"\r\n" + after + "'@SUM(1)\r\n" +
                after + "'+SUM(A1:A9)\r\n");
}

}  // namespace
}  // namespace qm::test
