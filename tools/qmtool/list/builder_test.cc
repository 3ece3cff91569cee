/*
 * Builds data files from short list texts and checks them through the lookup code that reads such
 * files, so a test fails when builder and reader disagree on the layout. BuiltFile takes lists
 * that must build; BuildError takes lists that may be refused and hands back the message. The
 * expected positions and line numbers follow from the text of each list, so adding a line to a
 * list, or to the shared dates, shifts them. Several tests fill the index to its exact limit,
 * where one route more or less changes the padding.
 */
#include "list/builder.h"

#include <gtest/gtest.h>

#include <sstream>

#include "datafile/memory_file_system.h"
#include "datafile/record_view.h"
#include "datafile/six_bit.h"
#include "list/check.h"
#include "list/dump.h"
#include "lookup/index_scan.h"
#include "lookup/route_walk.h"
#include "support/check_problems.h"
#include "support/fnv_digest_of.h"
#include "support/route_markers.h"

namespace qm::tool {
namespace {

const std::string kPath = "QM170.OVL";

// A built file in memory, read back the way the program reads it.
class BuiltFile {
 public:
  // The bias is set by hand and not read from the built header, so a list given here has to build
  // with a CharBias of 32. A list with faults throws ListError out of the constructor; use
  // BuildError for those.
  explicit BuiltFile(const std::string& list_text)
      : bytes_(BuildDataFile(ParseRouteList(list_text, "test.qml"))) {
    files_.Add(kPath, bytes_);
    issue_.DataFilePath = kPath;
    issue_.Bias = 32;
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<std::string> Problems() { return CheckDataFile(files_, kPath); }
  // Goes the whole way round, from bytes to a dumped list and back to bytes, so comparing the
  // result with bytes() shows whether the dump loses anything the builder needs.
  std::vector<uint8_t> Rebuilt() { return BuildDataFile(DumpDataFile(files_, kPath)); }

  IndexEntry Record(RecordNumber record) {
    IndexView view(files_, kPath);
    return DecodeIndexRecord(view.Read(record), issue_.Bias);
  }

  // The record where the program's search stops for `key`, or 0 when it reports it absent.
  RecordNumber Find(const std::string& key) {
    RouteWalk walk({files_, issue_});
    return walk.Search(key) ? walk.cursor().CurrentRecord : 0;
  }

  // The route text of index record `record` as the program resolves it.
  std::string RouteText(RecordNumber record) {
    std::string text;
    // The range starts and ends at the one record, and the callback returns false to end the scan
    // after it. If the scan hands over no record, the text stays empty.
    ScanIndex(
        {files_, issue_}, ScanDepth::kRoutes,
        [&text](const ScannedRecord& scanned) {
          text = scanned.Resolved->StoredText;
          return false;
        },
        record, record);
    return text;
  }

  // Date cells share the call cell area, indexed by issue number. The whole cell is returned, so a
  // short date comes back with its trailing blanks.
  std::string Date(int issue) {
    CallView view(files_, kPath);
    auto cell = view.Read(CallCellBase + issue);
    return std::string(cell.begin(), cell.end());
  }

 private:
  std::vector<uint8_t> bytes_;
  MemoryFileSystem files_;
  IssueState issue_;
};

// These two lines stand before most lists below, so the first line of a test's own list is
// reported as test.qml:3.
const std::string kDates = "date 170 = 15 DEC 26\ndate 160 = 01 JAN 26\n";

// Parsing and building are both inside the try, since either may be where a fault shows up. Only
// ListError is caught; another exception fails the test that called this.
std::string BuildError(const std::string& list_text) {
  try {
    BuildDataFile(ParseRouteList(list_text, "test.qml"));
  } catch (const ListError& error) {
    return error.what();
  }
  return "no error";
}

TEST(BuilderTest, PicksTheMostCompactKindThatHoldsTheRoute) {
  struct Case {
    std::string route;
    std::string kind;
    std::string shown;  // the route text as resolved, trailing blanks removed
  };
  const std::string blanks(20, ' ');
  // An index record holds 16 characters and a call cell 12. "K1ABC=" leaves room for 10, so
  // 0123456789 stays in the entry, 11 and 12 characters go to a cell, and 13 need a text block.
  // "bureau" is short enough but lower case, which the six-bit alphabet lacks, so it needs a block
  // too. Where blank runs make a text too long, the shrunk text is tried: A, 20 blanks and B
  // becomes "A B" and fits the entry.
  const Case cases[] = {
      {"via W2XYZ", "=", "W2XYZ"},
      {"via 0123456789", "=", "0123456789"},
      {"via 01234567890", "<", "01234567890"},
      {"via 012345678901", "<", "012345678901"},
      {"via 0123456789012", ">", "0123456789012"},
      {"via A" + blanks + "B", "=", "A B"},
      {"via A" + blanks + "BCDEFGHIJK", "<", "A BCDEFGHIJK"},
      {"via BUREAU  OR  DIRECT" + blanks + "ONLY", ">", "BUREAU OR DIRECT ONLY"},
      {"via bureau", ">", "bureau"},
      {"via " + std::string(64, 'x'), ">", std::string(64, 'x')},
      {"via W2XYZ" + blanks, "=", "W2XYZ"},
      {"not W9BAD", "@", "W9BAD"},
      {"file COLUMN01.TXT", "?", "COLUMN01.TXT"},
  };
  for (const Case& c : cases) {
    BuiltFile file(kDates + "K1ABC " + c.route + "\n");
    RecordNumber record = file.Find("K1ABC");
    ASSERT_NE(record, 0) << c.route;
    IndexEntry entry = file.Record(record);
    EXPECT_EQ(std::string(1, MarkerOf(*entry.EntryKind)), c.kind) << c.route;
    std::string text = file.RouteText(record);
    // Text from a call cell comes back padded to the cell's length, so trailing blanks are cut
    // before comparing. For a text of blanks alone, npos + 1 wraps to 0 and gives an empty string.
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), c.shown) << c.route;
  }
}

TEST(BuilderTest, KeysSortAsUnsignedBytesWithContinuationsAfterTheirKey) {
  BuiltFile file(kDates +
                 "K1ABC via W2XYZ\n"
                 "K1AB via W1AA\n"
                 "*W3ABC via P.O. BOX 1\n"
                 "K1ABC issue 160 via *W3ABC\n"
                 "K1ABCD via W1BB\n"
                 "K1ABC not W9BAD\n");
  // "*" is code 42 and sorts before the letters, so *W3ABC heads the six entries. ":" is 58 and
  // "D" is 68, so the continuations K1ABC: come before K1ABCD.
  RecordNumber first = file.Find("*W3ABC");
  ASSERT_NE(first, 0);
  std::vector<std::string> keys;
  std::vector<int> issues;
  for (RecordNumber r = first; r < first + 6; ++r) {
    keys.push_back(file.Record(r).EntryKey);
    issues.push_back(file.Record(r).EntryIssue);
  }
  EXPECT_EQ(keys,
            (std::vector<std::string>{"*W3ABC", "K1AB", "K1ABC", "K1ABC:", "K1ABC:", "K1ABCD"}));
  // Routes of one key keep the order of their lines: the issue 160 route is the second of K1ABC's
  // three, so it lands at offset 3 and the NOT-via route at offset 4.
  EXPECT_EQ(issues, (std::vector<int>{170, 170, 170, 160, 170, 170}));
  EXPECT_EQ(file.RouteText(first + 3).substr(0, 6), "*W3ABC");
  EXPECT_EQ(file.Record(first + 4).EntryKind, RouteKind::kNotVia);
  for (std::string key : {"*W3ABC", "K1AB", "K1ABC", "K1ABCD"}) {
    // std::find gives the first match, so for K1ABC the search must stop at the key's own entry,
    // at offset 2, and not at one of its continuations.
    RecordNumber record = file.Find(key);
    EXPECT_EQ(record, first + (std::find(keys.begin(), keys.end(), key) - keys.begin())) << key;
  }
  EXPECT_EQ(file.Date(160), "01 JAN 26");
}

TEST(BuilderTest, ReportsEveryKeyBetweenAKeyAndItsContinuations) {
  // "/" is code 47 and "0" is 48, both below ":" at 58, so K1ABC/P and K1ABC0 would separate K1ABC
  // from its continuation. "D" is 68 and sorts after it, so K1ABCD is no fault.
  std::string error = BuildError(kDates +
                                 "K1ABC via W2XYZ\n"
                                 "K1ABC/P via W1AA\n"
                                 "K1ABC via W1BB\n"
                                 "K1ABC0 via W1CC\n"
                                 "K1ABCD via W1DD\n");
  EXPECT_NE(error.find("test.qml:4: K1ABC/P sorts between K1ABC and K1ABC:"), std::string::npos)
      << error;
  EXPECT_NE(error.find("test.qml:6: K1ABC0 sorts between K1ABC and K1ABC:"), std::string::npos)
      << error;
  EXPECT_NE(error.find("second route on line 5"), std::string::npos) << error;
  EXPECT_EQ(error.find("K1ABCD sorts"), std::string::npos) << error;
  // Here K1ABC has a single route and so no continuation to be parted from; K1ABC/P and its own
  // continuation stand together.
  EXPECT_EQ(BuildError(kDates + "K1ABC via W2XYZ\nK1ABC/P via W1AA\nK1ABC/P via W1BB\n"),
            "no error");
}

TEST(BuilderTest, ReportsWhatTheFileCannotHold) {
  struct Case {
    std::string list;
    std::string message;
  };
  // A reference to a block or cell takes 3 characters after the marker, so a key with one may have
  // 12: 12 + 1 + 3 = 16. These 13 characters are one too many for a text such as 0123, which does
  // not fit the entry either. The ":" of a continuation counts as well, which is why the
  // 12-character key in the cases fails on its second route.
  const std::string long_key = "ABCDEFGHIJKLM";
  const Case cases[] = {
      {"K1ABC via " + std::string(65, 'x'), "test.qml:3: the route text has 65 characters"},
      {"k1abc via W2XYZ",
       "test.qml:3: key \"k1abc\" holds lower-case letters, which no query "
       "matches (qm170 upper-cases what is typed): keys are upper case: write "
       "K1ABC"},
      {"K1AB{ via W2XYZ",
       "test.qml:3: key \"K1AB{\" holds \"{\" (code 123), outside the six-bit "
       "alphabet (codes 32 to 95): leave it out of the key"},
      {"K1=ABC via W2XYZ", "test.qml:3: key \"K1=ABC\" holds the route marker \"=\""},
      {"K1ABC: via W2XYZ", "test.qml:3: key \"K1ABC:\" ends in \":\""},
      {"\" K1ABC\" via W2XYZ", "test.qml:3: key \" K1ABC\" begins with \" \""},
      {"____A via W2XYZ", "test.qml:3: key \"____A\" begins with ____"},
      {long_key + "AB via X", "test.qml:3: key ABCDEFGHIJKLMAB has 15 characters"},
      {long_key + " via 0123", "test.qml:3: key ABCDEFGHIJKLM has 13 characters"},
      {"K1ABC via W2XYZ\nK1ABC via W1AA\nABCDEFGHIJKL via W1AA\nABCDEFGHIJKL via " +
           std::string(20, 'y'),
       "test.qml:6: key ABCDEFGHIJKL: has 13 characters"},
      {"K1ABC via \"\\x80\"",
       "test.qml:3: the route text holds \"\\x80\" (code 128); route texts are 7-bit: write it "
       "with codes 0 to 127 (\\x00 to \\x7F), in ASCII letters"},
      {"K1ABC not W9BAD/QRP/1234", "test.qml:3: the NOT-via route \"W9BAD/QRP/1234\" must fit"},
      {"HELP file help.txt",
       "test.qml:3: the file name \"help.txt\" holds lower-case letters, "
       "which a call cell cannot hold: file names are upper case (qm170 "
       "finds the file whatever its case): write HELP.TXT"},
      {"HELP file HELP-FILE.TXT",
       "test.qml:3: the file name \"HELP-FILE.TXT\" must fit a call cell"},
      // A text file's name leads to no other directory and is no wildcard.
      {"LEAK file ../SECRET.TX",
       "test.qml:3: LEAK names the text file ../SECRET.TX, a name that leads out of the data "
       "file's directory (it holds \"/\" or \"\\\", or is \".\" or \"..\"), and qm170 ends "
       "with \"Bad file name\" when it is looked up: name a file beside the data file"},
      {"LEAK file /ETC/PASSWD", "test.qml:3: LEAK names the text file /ETC/PASSWD, a name that"},
      {"LEAK file SUB\\HELP.TXT", "test.qml:3: LEAK names the text file SUB\\HELP.TXT, a name"},
      {"LEAK file .", "test.qml:3: LEAK names the text file ., a name that leads out"},
      {"LEAK file ..", "test.qml:3: LEAK names the text file .., a name that leads out"},
      {"HELP file H*.TXT", "test.qml:3: HELP names the text file H*.TXT, a name with a wildcard"},
      {"K1ABC via W2XYZ\nK1ABC via W1AA\nK1ABC issue 170 via W2XYZ  ",
       "test.qml:5: this route of K1ABC repeats line 3, and qm170 would show it twice: remove one"},
      {"HELP file HELP.TXT\nHELP via W1AA", "test.qml:4: HELP has a text-file route (line 3)"},
      {"K1ABC issue 150 via W2XYZ\nK1ABD issue 150 via W2XYZ",
       "test.qml:3: issue 150 has no date line"},
      {"header 15 = 33",
       "test.qml:3: header 15, the CharBias, must be a whole number from 27 to 32"},
      {"header 15 = 32.5", "header 15, the CharBias, must be"},
      {"header 2 = 17O",
       "test.qml:3: header 2, the issue, is \"17O\", but qm170 reads only "
       "issue 170: write header 2 = 170"},
      {"header 2 = 171\ndate 171 = 1 JAN 27", "test.qml:3: header 2, the issue, is \"171\""},
      {"header 17 = 171",
       "test.qml:3: header 17, the check copy of header 2, is \"171\", and "
       "qm170 refuses a file whose copy differs: write header 17 = 170"},
      {"date 170 = 15 DEC 26", "test.qml:3: the date of issue 170 is already given on line 1"},
      {"header 7 = two  blanks", "test.qml:3: header 7 holds two blanks in a row"},
      {"header 7 = \"\\x00\"", "test.qml:3: header 7 holds \"\\x00\" (code 0)"},
      {"header 8 = " + std::string(580, 'x'), "test.qml: header strings take"},
      {"", "test.qml: the list holds no routes"},
      {"K1ABO via *NOENTRY",
       "test.qml:3: the route names the reference *NOENTRY, which is no key of the list, so "
       "qm170 would show NOENTRY as a call that manages the station: add the key (*NOENTRY via "
       "ROUTE), or drop the \"*\" (K1ABO via NOENTRY)"},
      {"K1ABO not *NOENTRY", "test.qml:3: the route names the reference *NOENTRY"},
      {"K1ABO via QSL via *W3ABC direct\n*W3AB via Box 1",
       "test.qml:3: the route names the reference *W3ABC, which is no key of the list"},
  };
  for (const Case& c : cases) {
    std::string error = BuildError(kDates + c.list + "\n");
    EXPECT_NE(error.find(c.message), std::string::npos) << c.list << "\n" << error;
  }
  // Two routes lack the date of issue 150, but the fault is the issue's and is reported once: a
  // message without a line break holds a single fault.
  std::string one_per_issue =
      BuildError(kDates + "K1ABC issue 150 via W2XYZ\nK1ABD issue 150 via W2XYZ\n");
  EXPECT_EQ(std::count(one_per_issue.begin(), one_per_issue.end(), '\n'), 0) << one_per_issue;
}

TEST(BuilderTest, ReportsEveryFaultOfTheListAtOnceInLineOrder) {
  const std::string list =
      "date 170 = 15 DEC 26\n"       // 1
      "K1ABC vai W2XYZ\n"            // 2: misspelt kind word
      "k1abd via W2XYZ\n"            // 3: lower-case key
      "K1ABE W2XYZ\n"                // 4: no kind word
      "K1ABF via W1AA\n"             // 5
      "K1ABF issue 150 via W1BB\n"   // 6: no date for issue 150
      "K1ABG via\n"                  // 7: no route text
      "K1ABF via W1AA\n"             // 8: repeats line 5
      "K1ABH via \"W2XYZ\n"          // 9: unclosed quote
      "!!! ??? ###\n"                // 10: not a route line
      "header 2 = 171\n"             // 11: the issue qm170 does not read
      "date 160 = 15 FEBRUARY 26\n"  // 12: too long, yet a date of issue 160
      "K1ABI issue 160 via W1CC\n";  // 13
  try {
    BuildDataFile(ParseRouteList(list, "test.qml"));
    FAIL() << "built a list with faults";
  } catch (const ListError& error) {
    std::string what = error.what();
    std::istringstream lines(what);
    std::vector<std::string> places;
    // Each fault is one line, and the text before its first ": " is the file and line number. That
    // makes the number of places comparable with Count().
    for (std::string line; std::getline(lines, line);)
      places.push_back(line.substr(0, line.find(": ")));
    EXPECT_EQ(places, (std::vector<std::string>{
                          "test.qml:2", "test.qml:3", "test.qml:4", "test.qml:6", "test.qml:7",
                          "test.qml:8", "test.qml:9", "test.qml:10", "test.qml:11", "test.qml:12"}))
        << what;
    EXPECT_EQ(error.Count(), places.size());
  }
}

// The keys start at K100000 so that they all have six digits and sort in the order of their
// numbers. Route k, counted from 0, stands on line k + 3, after the two dates.
std::string NumberedRoutes(int count, const std::string& route) {
  std::string text = kDates;
  for (int k = 0; k < count; ++k) text += "K" + std::to_string(100000 + k) + " " + route + "\n";
  return text;
}

TEST(BuilderTest, HoldsTheLayoutsLimits) {
  EXPECT_NE(BuildError(NumberedRoutes(IndexRecordCount + 1, "via W2XYZ"))
                .find("test.qml:20362: the list makes 20360 index records, the file holds 20359"),
            std::string::npos);
  std::string blocks = kDates;
  for (int k = 0; k <= MaxTextBlock; ++k)
    blocks += "K1ABC via Text block " + std::to_string(k) + "\n";
  EXPECT_NE(BuildError(blocks).find("test.qml:1629: this route needs text block 1627; the file "
                                    "holds 1626"),
            std::string::npos);
  // Cuts the last route off again, leaving exactly 1626 blocks, which must build.
  blocks.erase(blocks.rfind("K1ABC"));
  EXPECT_EQ(BuildError(blocks), "no error");
}

TEST(BuilderTest, FullIndexNeedsNoEndsButGuardsItsFirstAndLastRecord) {
  BuiltFile full(NumberedRoutes(IndexRecordCount, "via W2XYZ"));
  EXPECT_EQ(full.Record(FirstIndexRecord).EntryKey, "K100000");
  EXPECT_EQ(full.Record(LastIndexRecord).EntryKey, "K120358");
  EXPECT_EQ(full.Find("K120358"), LastIndexRecord);
  // With one record to spare the builder puts in only the start entry, whose key is a single
  // blank. The routes move up by one, and the last record still belongs to a route.
  BuiltFile one_short(NumberedRoutes(IndexRecordCount - 1, "via W2XYZ"));
  EXPECT_EQ(one_short.Record(FirstIndexRecord).EntryKey, " ");
  EXPECT_EQ(one_short.Find("K100000"), FirstIndexRecord + 1);
  EXPECT_EQ(one_short.Record(LastIndexRecord).EntryKey, "K120357");

  // The added line gives K100000 a second route and fills the index exactly. No start entry is
  // left before it, so a key with continuations would stand on the first record, which is refused.
  std::string two_routes = NumberedRoutes(IndexRecordCount - 1, "via W2XYZ") + "K100000 via W1AA\n";
  EXPECT_NE(BuildError(two_routes).find("test.qml:20361: K100000 stands on the first index record"),
            std::string::npos);
  // These 20355 routes and Z leave 3 records free, just enough for the start entry and the two end
  // entries, so Z is not last. Adding ZZ leaves 2, too few for the end entries, and ZZ falls on
  // the last record.
  std::string last_file = NumberedRoutes(IndexRecordCount - 4, "via W2XYZ") + "Z file Z.TXT\n";
  EXPECT_EQ(BuildError(last_file), "no error");
  last_file += "ZZ file ZZ.TXT\n";
  EXPECT_NE(
      BuildError(last_file).find("test.qml:20359: a text-file entry on the last index record"),
      std::string::npos);
}

TEST(BuilderTest, EveryAmountOfPaddingGivesASoundFileThatRebuildsFromItsDump) {
  // Covers each way of padding: nothing, the start entry alone, the start with a continuation, the
  // start with both end entries, and at 4 all of them together.
  for (int room : {0, 1, 2, 3, 4}) {
    BuiltFile file(NumberedRoutes(IndexRecordCount - room, "via W2XYZ"));
    EXPECT_EQ(file.Problems(), std::vector<std::string>{}) << room;
    EXPECT_EQ(file.Rebuilt(), file.bytes()) << room;
  }
  BuiltFile small(kDates + "HELP file HELP.TXT\nK1ABC via W2XYZ\nK1ABC via W1AA\n");
  EXPECT_EQ(small.Problems(), std::vector<std::string>{});
}

TEST(BuilderTest, PadsAShortListWithItsEndsAndKeepsEveryKeyFindable) {
  // The four routes and two end entries fill the last six records, so HELP is at LastIndexRecord -
  // 5 and everything before it is start padding. K1ABC takes two records, which puts ZZ9ZZ at - 2.
  BuiltFile file(kDates + "HELP file HELP.TXT\nK1ABC via W2XYZ\nK1ABC via W1AA\nZZ9ZZ via X\n");
  EXPECT_EQ(file.Record(FirstIndexRecord).EntryText, " =START OF LIST ");
  EXPECT_EQ(file.Record(FirstIndexRecord + 1).EntryText, " :=START OF LIST");
  EXPECT_EQ(file.Record(LastIndexRecord - 6).EntryKey, " :");
  EXPECT_EQ(file.Record(LastIndexRecord - 1).EntryText, "____=END OF LIST");
  EXPECT_EQ(file.Record(LastIndexRecord).EntryText, "____:=          ");
  EXPECT_EQ(file.Find("HELP"), LastIndexRecord - 5);
  EXPECT_EQ(file.Find("K1ABC"), LastIndexRecord - 4);
  EXPECT_EQ(file.Find("ZZ9ZZ"), LastIndexRecord - 2);
  // The end entries can be found like any key. Keys that begin with a blank or with ____ are
  // refused in a list, so no route competes with them.
  EXPECT_EQ(file.Find(" "), FirstIndexRecord);
  EXPECT_EQ(file.Find("____"), LastIndexRecord - 1);
  EXPECT_EQ(file.Find("K1ABD"), 0);
}

TEST(BuilderTest, CallCellsKeepClearOfEveryDateCellAndShareEqualTexts) {
  // Issues 0 and 255 are the outer date cells, where a call cell numbered too low would overwrite
  // a date. 01234567890 has 11 characters, one too many for the entry, and a NOT-via route goes to
  // a cell whatever its length.
  std::string list = "date 170 = 15 DEC 26\ndate 0 = ZERO\ndate 255 = 31 DEC 99\n";
  list += "K1ABC issue 255 via 01234567890\nK1ABD issue 0 not W9BAD\nK1ABE via 01234567890\n";
  BuiltFile file(list);
  EXPECT_EQ(file.Date(255), "31 DEC 99");
  EXPECT_EQ(file.Date(0), "ZERO     ");
  EXPECT_EQ(file.RouteText(file.Find("K1ABC")), "01234567890 ");
  EXPECT_EQ(file.RouteText(file.Find("K1ABD")), "W9BAD       ");
  // K1ABC and its marker take positions 0 to 5, so the 3 characters from position 6 are the cell
  // reference. Equal references show that both routes use one cell.
  EXPECT_EQ(file.Record(file.Find("K1ABC")).EntryText.substr(6, 3),
            file.Record(file.Find("K1ABE")).EntryText.substr(6, 3));
  EXPECT_GE(DecodeBlockRef(file.Record(file.Find("K1ABD")).AfterMarker(), 32), 256);
}

TEST(BuilderTest, AReferenceToAKeyOfTheListBuilds) {
  // The reference is followed directly by "-op", which must not be taken as part of the key
  // *W3ABC.
  BuiltFile file(kDates + "K1ABO via *W3ABC-op\n*W3ABC via P.O. Box 12, Sampletown\n");
  EXPECT_EQ(file.Problems(), std::vector<std::string>{});
}

// The same list gives the same bytes on every machine and with every build: the digest was
// computed once and is written here.
TEST(BuilderTest, SameListGivesTheSameBytes) {
  std::string list = kDates + "K1ABC via a long text that needs a block\nK2ABC via W1AA\n";
  // The list puts one route in a text block and one in its entry, so the digest covers both along
  // with dates, header and padding. A deliberate change to the bytes written for such a list needs
  // a new value here.
  EXPECT_EQ(FnvDigestOf(BuiltFile(list).bytes()), 15761903412457605177ULL);
}

}  // namespace
}  // namespace qm::tool
