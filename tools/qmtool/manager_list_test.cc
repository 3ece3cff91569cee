/*
 * Tests the import and export of manager lists, on their own and as a round trip through a built
 * data file. The imported lists are also parsed and built, so a list that reads well but cannot
 * become a data file fails too.
 */
#include "manager_list.h"

#include <gtest/gtest.h>

#include "builder.h"
#include "datafile/memory_file_system.h"
#include "dump.h"

namespace qm::tool {
namespace {

// Several managers per call, older months, an exact repeat (after upper-casing) and bad lines.
const std::string kManagers =
    "K1ABC;W2XYZ;2026-12\n"
    "K1ABC;W3ABC;2026-06\n"
    "K1ABC;W4OLD;2025-12\n"
    "k1abc ; w3abc ; 2026-06\n"
    "DL1AA;DL2BB;2026-11\r\n"
    "DL1AA;DL3CC;2026-11\n"
    "9M2TZ;N4DXM;2026-02\n"
    "\n"
    "not a line\n";

// 9M2TZ stands in the current issue although its line says 2026-02, and so does DL1AA with
// 2026-11. Neither month gets a date line, because no route was put into an issue of that month.
const std::string kImported =
    "# Made by qmtool import: issue 170 is 2026-12, each earlier month an issue further back.\n"
    "date 170 = 01 DEC 26\n"
    "date 164 = 01 JUN 26\n"
    "date 158 = 01 DEC 25\n"
    "\n"
    "9M2TZ        via N4DXM\n"
    "DL1AA        via DL2BB\n"
    "DL1AA        via DL3CC\n"
    "K1ABC        via W2XYZ\n"
    "K1ABC        issue 164 via W3ABC\n"
    "K1ABC        issue 158 via W4OLD\n";

TEST(ManagerListTest, ImportMakesEachCallsNewestRoutesCurrentAndOlderOnesOlderIssues) {
  ImportedList imported = ImportManagerList(kManagers, std::nullopt);
  EXPECT_EQ(imported.ListText, kImported);
  // Of the nine lines the blank one is not read. The other eight are six used, one left out and
  // one merged.
  EXPECT_EQ(imported.LinesRead, 8);
  EXPECT_EQ(imported.LinesUsed, 6);
  EXPECT_EQ(imported.LinesLeftOut, 1);
  EXPECT_EQ(imported.DuplicatesMerged, 1);
  EXPECT_EQ(imported.Calls, 3);
  ASSERT_EQ(imported.Faults.size(), 1U);
  // The blank line still counts in the numbering, so the bad line is 9 and not 8.
  EXPECT_EQ(imported.Faults[0].Line, 9);
  EXPECT_NO_THROW(BuildDataFile(ParseRouteList(imported.ListText, "imported.routes")));

  // A later issue month moves every month one issue further back; the newest stays current.
  std::string later = ImportManagerList(kManagers, ParseMonth("2027-01")).ListText;
  // Seen from 2027-01, the month 2026-06 lies 7 back, and 170 - 7 gives issue 163.
  EXPECT_NE(later.find("K1ABC        issue 163 via W3ABC\n"), std::string::npos) << later;
  EXPECT_NE(later.find("9M2TZ        via N4DXM\n"), std::string::npos) << later;
  EXPECT_NE(later.find("date 163 = 01 JUN 26\n"), std::string::npos) << later;
}

TEST(ManagerListTest, ImportLeavesOutLinesItCannotUseAndSaysWhy) {
  struct Case {
    std::string line;
    std::string message;
  };
  const Case cases[] = {
      {"K1ABC;W2XYZ",
       "left out: a line holds three fields, DXCALL;MANAGER;YYYY-MM, and this "
       "one has 2: write it as K1ABC;W2XYZ;2026-12"},
      {"K1ABC;W2XYZ;2026-01;x", "this one has 4"},
      {"K1 ABC;W2XYZ;2026-01", "left out: the station \"K1 ABC\" is not a callsign"},
      {"HELP;W2XYZ;2026-01", "the station \"HELP\" is not a callsign"},
      {"K1ABC;*W2XYZ;2026-01", "the manager \"*W2XYZ\" is not a callsign"},
      {"K1ABC;W2XYZ;2026-13",
       "left out: \"2026-13\" is not a month: write the year and the "
       "month as YYYY-MM"},
      {"K1ABC;W2XYZ;12/2026", "\"12/2026\" is not a month"},
      {"K1ABC;W2XYZ;2027-01",
       "left out: the month 2027-01 comes after the issue month 2026-12: "
       "correct the month, or give --issue-month 2027-01"},
      {"K1ABC;W3ABC;2012-09",
       "left out: the month 2012-09 lies 171 months before the issue "
       "month"},
      {"K1ABC;W3ABC;2026-05\nK1ABC/P;W4ABC;2026-05",
       "left out: K1ABC can hold one route only, since K1ABC/P sorts between K1ABC and its "
       "further routes"},
  };
  for (const Case& c : cases) {
    // The issue month is fixed here; if it were taken from the lines, 2027-01 would become the
    // issue month and not be a fault. 2012-09 lies 171 months back, one more than issue 0 allows.
    ImportedList imported =
        ImportManagerList("K1ABC;W2XYZ;2026-12\n" + c.line + "\n", ParseMonth("2026-12"));
    ASSERT_EQ(imported.Faults.size(), 1U) << c.line;
    EXPECT_EQ(imported.Faults[0].Line, 2) << c.line;
    EXPECT_NE(imported.Faults[0].Message.find(c.message), std::string::npos)
        << imported.Faults[0].Message;
    EXPECT_EQ(imported.LinesLeftOut, 1) << c.line;
    // What is left after a fault must still build.
    EXPECT_NO_THROW(BuildDataFile(ParseRouteList(imported.ListText, "imported.routes")))
        << imported.ListText;
  }
}

TEST(ManagerListTest, ExportWritesRoutesToCallsWithTheMonthOfTheirIssue) {
  RouteList list = ParseRouteList(
      "date 170 = 15 DEC 26\n"
      "date 160 = 15 FEB 26\n"
      "date 150 = no month\n"
      "HELP file HELP.TXT\n"
      "K1ABC issue 160 via *W3ABC\n"
      "K1ABC via W2XYZ\n"
      "K1ABC issue 150 via W5OLD\n"
      "K1ABC not W9BAD\n"
      "*W3ABC via P.O. Box 12, Sampletown\n"
      "JY9ZZ via H\n"
      "A1AA via K2AA\n",
      "test.routes");
  ExportedList exported = ExportManagerList(list);
  // A1AA is listed last and comes out first. Issue 150 has a date without a month, so its route
  // gets the month 20 before 2026-12, which is 2025-04.
  EXPECT_EQ(exported.Text,
            "A1AA;K2AA;2026-12\n"
            "K1ABC;W2XYZ;2026-12\n"
            "K1ABC;W3ABC;2026-02\n"
            "K1ABC;W5OLD;2025-04\n");
  EXPECT_EQ(exported.Written, 4);
  // The key *W3ABC is counted for its key, although its address names no call either. JY9ZZ is the
  // one route counted for its text.
  EXPECT_EQ(exported.NotExportable, (std::map<std::string, int>{{"NOT-via routes", 1},
                                                                {"routes of keys that are no "
                                                                 "callsign",
                                                                 1},
                                                                {"routes that name no call", 1},
                                                                {"text files", 1}}));
}

// The exported text differs from kManagers, since 9M2TZ comes back with the month of the current
// issue, 2026-12. The lists still agree: that month is again the latest, so the second import
// settles on the same issue month and numbers the issues alike.
TEST(ManagerListTest, ImportThenExportThenImportGivesTheSameList) {
  ImportedList first = ImportManagerList(kManagers, std::nullopt);
  MemoryFileSystem files;
  files.Add("QM170.OVL", BuildDataFile(ParseRouteList(first.ListText, "first.routes")));
  ExportedList exported = ExportManagerList(DumpDataFile(files, "QM170.OVL"));
  EXPECT_EQ(exported.Written, first.Routes);
  EXPECT_EQ(exported.NotExportable, (std::map<std::string, int>{}));
  ImportedList again = ImportManagerList(exported.Text, std::nullopt);
  EXPECT_EQ(again.ListText, first.ListText);
  EXPECT_EQ(again.Faults.size(), 0U);
  EXPECT_EQ(again.DuplicatesMerged, 0);
}

TEST(ManagerListTest, MonthsAndCallsigns) {
  EXPECT_EQ(ParseMonth("2026-12"), 2026 * 12 + 11);
  // A year below 1000 keeps its leading zero.
  EXPECT_EQ(ParseMonth("0999-01"), 999 * 12);
  for (const char* bad : {"2026-00", "2026-1", "26-12", "2026/12", "", "2026-12-01"})
    EXPECT_EQ(ParseMonth(bad), std::nullopt) << bad;
  EXPECT_EQ(MonthText(2026 * 12 + 11), "2026-12");
  EXPECT_EQ(IssueDateText(2026 * 12 + 11), "01 DEC 26");
  EXPECT_EQ(IssueDateText(2005 * 12), "01 JAN 05");
  for (const char* call : {"K1ABC", "VP2E/W1ABC", "9M2TZ", "DL/K1A/P", "3D2"})
    EXPECT_TRUE(IsCallsign(call)) << call;
  // In turn these are too short, without a digit and without a letter; then come misplaced
  // slashes, lower case, a star, twelve characters and a blank. Lower case is refused, which is
  // why the import upper-cases its fields first.
  for (const char* text : {"K1", "KABC", "12345", "K1ABC/", "/K1ABC", "K1//A", "k1abc", "*K1ABC",
                           "K1ABCDEFGHIJ", "K1 A"})
    EXPECT_FALSE(IsCallsign(text)) << text;
}

}  // namespace
}  // namespace qm::tool
