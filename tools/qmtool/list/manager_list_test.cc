/*
 * Checks the import and export of manager lists together with the builder and the dump, with data
 * files held in memory. The import tests compare text, counts and messages with expected ones, and
 * where some lines are bad they also build what is left. RoundTrip closes the circle: manager
 * list, route list, data file, dump and manager list again, which shows whether a month, a call or
 * an order is lost on the way.
 */
#include "list/manager_list.h"

#include <gtest/gtest.h>

#include <sstream>

#include "datafile/memory_file_system.h"
#include "list/builder.h"
#include "list/dump.h"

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

// The issue numbers follow from the newest month, 2026-12: 2026-02 lies 10 months back and is
// issue 160, 2025-12 lies 12 back and is 158. Issues without a route, such as 165 to 168, get no
// date line.
const std::string kImported =
    "# Made by qmtool import: issue 170 is 2026-12, each earlier month an issue further back.\n"
    "date 170 = 01 DEC 26\n"
    "date 169 = 01 NOV 26\n"
    "date 164 = 01 JUN 26\n"
    "date 160 = 01 FEB 26\n"
    "date 158 = 01 DEC 25\n"
    "\n"
    "9M2TZ        issue 160 via N4DXM\n"
    "DL1AA        issue 169 via DL2BB\n"
    "DL1AA        issue 169 via DL3CC\n"
    "K1ABC        via W2XYZ\n"
    "K1ABC        issue 164 via W3ABC\n"
    "K1ABC        issue 158 via W4OLD\n"
    "\n"
    "# What qm170's banner offers: import -o writes the text files beside the list.\n"
    "HELP         file HELP.TXT\n"
    "KIP          file KIP.TXT\n"
    "DOR          file DOR.TXT\n";

TEST(ManagerListTest, ImportKeepsTheMonthOfEveryRouteAsItsIssue) {
  ImportedList imported = ImportManagerList(kManagers, std::nullopt);
  EXPECT_EQ(imported.ListText, kImported);
  // Of the nine lines the blank one is not read. The other eight are the six used, the repeat in
  // small letters and the line without separators.
  EXPECT_EQ(imported.LinesRead, 8);
  EXPECT_EQ(imported.LinesUsed, 6);
  EXPECT_EQ(imported.LinesLeftOut, 1);
  EXPECT_EQ(imported.DuplicatesMerged, 1);
  EXPECT_EQ(imported.Calls, 3);
  EXPECT_EQ(imported.Refusal.Count(), 0U);
  ASSERT_EQ(imported.Faults.Count(), 1U);
  EXPECT_EQ(imported.Faults.Listed()[0].Line, 9);
  EXPECT_NO_THROW(BuildDataFile(ParseRouteList(imported.ListText, "imported.routes")));

  // A later issue month moves every month one issue further back.
  std::string later = ImportManagerList(kManagers, ParseMonth("2027-01")).ListText;
  // December is now one month before the issue month, so the newest route too carries an issue
  // number, 169. The date of issue 170 is written although no route belongs to it.
  EXPECT_NE(later.find("K1ABC        issue 169 via W2XYZ\n"), std::string::npos) << later;
  EXPECT_NE(later.find("K1ABC        issue 163 via W3ABC\n"), std::string::npos) << later;
  EXPECT_NE(later.find("9M2TZ        issue 159 via N4DXM\n"), std::string::npos) << later;
  EXPECT_NE(later.find("date 170 = 01 JAN 27\n"), std::string::npos) << later;
  EXPECT_NE(later.find("date 163 = 01 JUN 26\n"), std::string::npos) << later;
}

// Every form of line a manager list comes in, in one file: a byte order mark, a header naming
// its columns in an order of its own, CR LF, LF and bare CR ends, blank lines, quoted fields with
// "" inside, blanks around fields and a trailing separator.
TEST(ManagerListTest, ImportReadsTheFormsListsComeIn) {
  const std::string forms =
      "\xEF\xBB\xBF"
      "Manager;DXCall;Date\r\n"
      "W2XYZ;K1ABC;2026-12\r\n"
      "\r\n"
      "\"W3ABC\";\"K1ABC\";2026-06\r"
      "  \"N4DXM\" ; 9M2TZ ;2026-02;\n"
      "   \n"
      "\"DL2\"\"BB\";DL1AA;2026-11\n"
      "DL3CC;DL1AA;2026-11";
  ImportedList imported = ImportManagerList(forms, std::nullopt);
  EXPECT_TRUE(imported.HasHeader);
  EXPECT_EQ(imported.LinesRead, 5);
  EXPECT_EQ(imported.Routes, 4);
  ASSERT_EQ(imported.Faults.Count(), 1U);
  EXPECT_EQ(imported.Faults.Listed()[0].Line, 7);
  EXPECT_NE(imported.Faults.Listed()[0].Message.find("the manager \"DL2\"BB\" is not a callsign"),
            std::string::npos)
      << imported.Faults.Listed()[0].Message;
  EXPECT_NE(imported.ListText.find("K1ABC        via W2XYZ\nK1ABC        issue 164 via W3ABC\n"),
            std::string::npos)
      << imported.ListText;
  EXPECT_NE(imported.ListText.find("9M2TZ        issue 160 via N4DXM\n"), std::string::npos);
  EXPECT_NE(imported.ListText.find("DL1AA        issue 169 via DL3CC\n"), std::string::npos);

  // "," or a tab when the whole file uses it; then a ";" is no separator.
  for (const std::string separator : {",", "\t"}) {
    ImportedList other =
        ImportManagerList("DXCALL" + separator + "MANAGER" + separator + "YYYY-MM\nK1ABC" +
                              separator + "W2XYZ" + separator + "2026-12\nK1ABC" + separator +
                              "W3ABC" + separator + "2026-06" + separator + "\n",
                          std::nullopt);
    EXPECT_EQ(other.Faults.Count(), 0U) << separator;
    EXPECT_EQ(other.Routes, 2) << separator;
  }
  ImportedList mixed =
      ImportManagerList("K1ABC,W2XYZ,2026-12\nK1ABD;W2XYZ;2026-12\n", std::nullopt);
  // The two rows disagree, so the file is split at ";": the first row is then a single field and
  // is faulted, while the second is read.
  ASSERT_EQ(mixed.Faults.Count(), 1U);
  EXPECT_EQ(mixed.Faults.Listed()[0].Line, 1);
}

TEST(ManagerListTest, ImportReportsEachLineItCannotUseWithTheFix) {
  struct Case {
    std::string line;
    std::string message;
  };
  // Columns count from 1 in the quoting messages: in K1ABC;"W2XYZ"X the field opens at 7, closes
  // at 13, and the stray X stands at 14. The escape byte of the RED case has to come back spelled
  // out as \x1b and not raw.
  const Case cases[] = {
      {"K1ABC;W2XYZ",
       "a line holds three fields, DXCALL;MANAGER;YYYY-MM, and this one has 2: write it as "
       "K1ABC;W2XYZ;2026-12"},
      {"K1ABC;W2XYZ;2026-01;x", "this one has 4"},
      {"K1 ABC;W2XYZ;2026-01", "the station \"K1 ABC\" is not a callsign"},
      {"HELP;W2XYZ;2026-01", "the station \"HELP\" is not a callsign"},
      {"K1ABC;*W2XYZ;2026-01", "the manager \"*W2XYZ\" is not a callsign"},
      {"K1\x1b[31mRED;W2XYZ;2026-01", "the station \"K1\\x1b[31mRED\" is not a callsign"},
      {"K1ABC;W2XYZ;2026-13",
       "\"2026-13\" is not a month: write the year and the month as YYYY-MM"},
      {"K1ABC;W2XYZ;12/2026", "\"12/2026\" is not a month"},
      {"K1ABC;\"W2XYZ;2026-01", "the quoted field that begins at column 7 has no closing quote"},
      {"K1ABC;\"W2XYZ\"X;2026-01", "text follows the closing quote at column 14"},
      {"K1ABC;W2XYZ;2027-01",
       "the month 2027-01 comes after the issue month 2026-12: correct the month, or give "
       "--issue-month 2027-01"},
      // An earlier issue month would push the newer lines past it: the line itself is mended.
      {"K1ABC;W3ABC;2012-09",
       "the month 2012-09 lies 171 months before the issue month 2026-12, and the oldest issue, "
       "0, lies 170 months before: correct the month, or leave the line out"},
      {"K1ABC;W3ABC;2026-05\nK1ABC/P;W4ABC;2026-05",
       "K1ABC can hold one route only, since K1ABC/P sorts between K1ABC and its further "
       "routes: keep one line of K1ABC"},
  };
  for (const Case& c : cases) {
    ImportedList imported =
        ImportManagerList("K1ABC;W2XYZ;2026-12\n" + c.line + "\n", ParseMonth("2026-12"));
    ASSERT_EQ(imported.Faults.Count(), 1U) << c.line;
    EXPECT_EQ(imported.Faults.Listed()[0].Line, 2) << c.line;
    EXPECT_NE(imported.Faults.Listed()[0].Message.find(c.message), std::string::npos)
        << imported.Faults.Listed()[0].Message;
    EXPECT_EQ(imported.LinesLeftOut, 1) << c.line;
    EXPECT_NO_THROW(BuildDataFile(ParseRouteList(imported.ListText, "imported.routes")))
        << imported.ListText;
  }
}

// The data file holds a year as two digits, which give back 1970 to 2069.
TEST(ManagerListTest, ImportTakesTheMonthsADataFileGivesBack) {
  struct Case {
    std::string lines;
    std::optional<std::string> issue_month;
    int faults;
  };
  // Years 0000 and 9999 make well-formed months, so they test the range apart from the parsing.
  // The months of each case without faults lie within 170 of each other, so the age limit does not
  // come into play.
  const Case cases[] = {
      {"K1AA;W2XYZ;1970-01\nK1AB;W2XYZ;1970-06\n", std::nullopt, 0},
      {"K1AA;W2XYZ;2069-12\nK1AB;W2XYZ;2069-01\n", std::nullopt, 0},
      {"K1AA;W2XYZ;1969-12\nK1AB;W2XYZ;1970-06\n", std::nullopt, 1},
      {"K1AA;W2XYZ;2070-01\nK1AB;W2XYZ;2069-12\n", std::nullopt, 1},
      {"K1AA;W2XYZ;0000-01\nK1AB;W2XYZ;9999-12\nK1AC;W2XYZ;2026-12\n", std::nullopt, 2},
      {"K1AA;W2XYZ;2069-12\n", "2069-12", 0},
  };
  for (const Case& c : cases) {
    std::optional<Month> issue_month;
    if (c.issue_month) issue_month = ParseMonth(*c.issue_month);
    ImportedList imported = ImportManagerList(c.lines, issue_month);
    EXPECT_EQ(imported.Faults.Count(), static_cast<size_t>(c.faults)) << c.lines;
    for (const ListFault& fault : imported.Faults.Listed())
      EXPECT_NE(fault.Message.find("lies outside 1970 to 2069"), std::string::npos)
          << fault.Message;
    // A line that was left out cannot come back, so only lists without faults go through a data
    // file. Their lines already stand in the order of export, which lets the texts be compared
    // whole.
    if (c.faults != 0) continue;
    MemoryFileSystem files;
    files.Add("QM170.OVL", BuildDataFile(ParseRouteList(imported.ListText, "imported.routes")));
    EXPECT_EQ(ExportManagerList(DumpDataFile(files, "QM170.OVL")).Text, c.lines);
  }
  EXPECT_FALSE(InListYears(*ParseMonth("1969-12")));
  EXPECT_TRUE(InListYears(*ParseMonth("1970-01")));
  EXPECT_TRUE(InListYears(*ParseMonth("2069-12")));
  EXPECT_FALSE(InListYears(*ParseMonth("2070-01")));
}

TEST(ManagerListTest, ImportRefusesAnInputThatGivesNoListToBuild) {
  struct Case {
    std::string name;
    std::string text;
    std::string message;
  };
  std::string too_many;
  for (int k = 0; k <= IndexRecordCount; ++k) {
    // Each k gives a different call, since k / 1000 stays below 26: 12345 becomes K5MDE. Every
    // call has five characters, so every line has 20 with its line end, the width by which `full`
    // is cut below.
    std::string call = "K" + std::to_string(k % 10) + static_cast<char>('A' + k / 1000 % 26) +
                       static_cast<char>('A' + k / 100 % 10) + static_cast<char>('A' + k / 10 % 10);
    too_many += call + ";W2XYZ;2026-12\n";
  }
  // A full index has no room for the start entry, after which display would stop.
  std::string full = "3D2AA;W2XYZ;2026-12\n3D2AA;W3XYZ;2026-12\n";
  // The HELP, KIP and DOR entries take three records.
  for (int k = 0; k < IndexRecordCount - 2 - 3; ++k)
    full += too_many.substr(static_cast<size_t>(k) * 20, 20);
  // `full` holds exactly the 20356 routes that fit, so the import's own count passes and the
  // builder does the refusing. The UTF-16 text gets its length spelled out, as it contains zero
  // bytes at which a plain C string would end.
  const Case cases[] = {
      {"empty", "", "no line gives a route"},
      {"full index", full,
       "the route list cannot be built: 3D2AA stands on the first index record"},
      {"blank lines", "\n \r\n", "no line gives a route"},
      {"garbage", "garbage\nmore garbage\n", "no line gives a route"},
      {"header alone", "DXCALL;MANAGER;YYYY-MM\n", "no line gives a route"},
      {"UTF-16", std::string("\xFF\xFEK\0001\0", 6), "the file is UTF-16 text"},
      {"too many", too_many,
       "the list has 20360 routes, and a data file holds 20356 beside the HELP, KIP and DOR "
       "entries; line 20330 is the first that does not fit"},
  };
  for (const Case& c : cases) {
    ImportedList imported = ImportManagerList(c.text, std::nullopt);
    // A full index also ends in a text-file entry, which the builder refuses too, at no line
    // of the manager list.
    std::vector<ListFault> refusal = imported.Refusal.Listed();
    ASSERT_EQ(refusal.size(), c.name == "full index" ? 2U : 1U) << c.name;
    EXPECT_NE(refusal.back().Message.find(c.message), std::string::npos)
        << c.name << ": " << refusal.back().Message;
    EXPECT_EQ(imported.ListText, "") << c.name;
  }
  // The fault of a route stands at the line that gave it.
  EXPECT_EQ(ImportManagerList(full, std::nullopt).Refusal.Listed().back().Line, 2);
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
      "K2ABC via *DL2BRV or direct\n"
      "A1AA via K2AA\n",
      "test.routes");
  // Issue 150 has a date line without a month, so its route is placed 20 months before December
  // 2026, in April 2025.
  ExportedList exported = ExportManagerList(list);
  EXPECT_EQ(exported.Text,
            "A1AA;K2AA;2026-12\n"
            "K1ABC;W2XYZ;2026-12\n"
            "K1ABC;W3ABC;2026-02\n"
            "K1ABC;W5OLD;2025-04\n"
            "K2ABC;DL2BRV;2026-12\n");
  EXPECT_EQ(exported.Written, 5);
  // The five written and these four make up all nine routes. *W3ABC counts by its key although its
  // address names no call either, and comparing whole maps also shows that no route lacked a
  // month.
  EXPECT_EQ(exported.NotExportable,
            (std::map<NotExportableReason, int>{{NotExportableReason::kNotVia, 1},
                                                {NotExportableReason::kKeyNoCallsign, 1},
                                                {NotExportableReason::kNamesNoCall, 1},
                                                {NotExportableReason::kTextFile, 1}}));
}

TEST(ManagerListTest, TheSummaryCountsRoutesNotExportedInTheirNumber) {
  struct Case {
    NotExportableReason reason;
    int count;
    std::string words;
  };
  const Case cases[] = {
      {NotExportableReason::kNamesNoCall, 1, "1 route that names no call"},
      {NotExportableReason::kNamesNoCall, 2, "2 routes that name no call"},
      {NotExportableReason::kKeyNoCallsign, 1, "1 route of a key that is no callsign"},
      {NotExportableReason::kNotVia, 3, "3 NOT-via routes"},
      {NotExportableReason::kTextFile, 1, "1 text file"},
      {NotExportableReason::kDateNamesNoMonth, 1, "1 route of an issue whose date names no month"},
  };
  for (const Case& c : cases) EXPECT_EQ(NotExportableWords(c.reason, c.count), c.words);
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The manager list that the data file of an imported list gives back.
std::string RoundTrip(const std::string& csv) {
  ImportedList imported = ImportManagerList(csv, std::nullopt);
  MemoryFileSystem files;
  files.Add("QM170.OVL", BuildDataFile(ParseRouteList(imported.ListText, "imported.routes")));
  ExportedList exported = ExportManagerList(DumpDataFile(files, "QM170.OVL"));
  // The three banner entries that import adds are the only routes that may stay behind; another
  // reason or count would mean that a line of the list was lost. EXPECT is used because ASSERT
  // needs a function that returns void.
  EXPECT_EQ(exported.NotExportable,
            (std::map<NotExportableReason, int>{{NotExportableReason::kTextFile, 3}}));
  return exported.Text;
}

// CSV to route list to data file to CSV: every line comes back, in the order the index sorts
// the calls, each call's routes newest first, months at both ends of the 170 issues included.
TEST(ManagerListTest, ImportBuildExportGivesBackEveryLine) {
  // With 2026-12 as the newest month, 2012-10 becomes issue 0 and K1ABC's first line issue 170.
  // DL1AA has two managers in one month, whose order must hold, and an older route to DL2BB, which
  // is no repeat since the month differs.
  const std::string lines =
      "3D2AB;K1ABC;2012-10\n"
      "9M2TZ;N4DXM;2026-02\n"
      "DL1AA;DL2BB;2026-11\n"
      "DL1AA;DL3CC;2026-11\n"
      "DL1AA;DL2BB;2020-01\n"
      "K1ABC;W2XYZ;2026-12\n"
      "K1ABC;W3ABC;2026-06\n"
      "K1ABC;W4OLD;2025-12\n"
      "VP2E/W1ABC;W1ABC;2019-07\n";
  std::string back = RoundTrip(lines);
  EXPECT_EQ(LinesOf(back), LinesOf(lines));
  EXPECT_EQ(ImportManagerList(back, std::nullopt).ListText,
            ImportManagerList(lines, std::nullopt).ListText);

  // The lines of every form come back in the one form, in the index's order.
  const std::string forms =
      "\xEF\xBB\xBF"
      "DXCALL,MANAGER,YYYY-MM\r\n"
      "\"K1ABC\",w3abc,2026-06,\r\n"
      "\r"
      " 9m2tz , \"N4DXM\" , 2026-02\r"
      "K1ABC,W2XYZ,2026-12";
  // The byte order mark stands in a literal of its own because a hex escape runs on through every
  // hex digit, and the D of DXCALL is one. Small letters come back as capitals, and the rows are
  // reordered by call and month.
  EXPECT_EQ(LinesOf(RoundTrip(forms)),
            (std::vector<std::string>{"9M2TZ;N4DXM;2026-02", "K1ABC;W2XYZ;2026-12",
                                      "K1ABC;W3ABC;2026-06"}));
}

TEST(ManagerListTest, Months) {
  EXPECT_EQ(ParseMonth("2026-12"), 2026 * 12 + 11);
  EXPECT_EQ(ParseMonth("0999-01"), 999 * 12);
  // "2026-00" has the right shape and fails on its range, and "2026/12" fails on its separator;
  // the others fail on their length.
  for (const char* bad : {"2026-00", "2026-1", "26-12", "2026/12", "", "2026-12-01"})
    EXPECT_EQ(ParseMonth(bad), std::nullopt) << bad;
  EXPECT_EQ(MonthText(2026 * 12 + 11), "2026-12");
  EXPECT_EQ(IssueDateText(2026 * 12 + 11), "01 DEC 26");
  EXPECT_EQ(IssueDateText(2005 * 12), "01 JAN 05");
}

}  // namespace
}  // namespace qm::tool
