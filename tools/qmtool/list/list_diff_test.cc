/*
 * Builds small issues from route-list text in memory, compares two at a time and checks the
 * difference as text, CSV and JSON. Each list is parsed, built into a data file, put into a
 * MemoryFileSystem and loaded back, so CompareIssues sees what a built file holds and not the list
 * text itself. Where a case needs index records in places a list would not put them,
 * PatchedIssueOf overwrites them between the build and the load. The expected texts are compared
 * whole, so a change in column width, order or count wording shows up here.
 */
#include "list/list_diff.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/data_file.h"
#include "datafile/memory_file_system.h"
#include "datafile/six_bit.h"
#include "list/builder.h"

namespace qm::tool {
namespace {

// An issue built from a small route list, read as diff reads a data file.
ListIssue IssueOf(const std::string& list) {
  MemoryFileSystem files;
  // The list text is parsed straight from the string; "list.routes" is only the file name the
  // parser is given with it. The name in Add must be the one LoadServedIssue asks for.
  files.Add("QM170.OVL", BuildDataFile(ParseRouteList(list, "list.routes")));
  IssueState issue = LoadServedIssue(files, "QM170.OVL");
  return ReadListIssue(RouteData{files, issue});
}

// A small list's data file with index records overwritten: each entry's 16 characters at its
// record, issue 170, at the file's CharBias (32).
ListIssue PatchedIssueOf(const std::string& list,
                         const std::vector<std::pair<RecordNumber, std::string>>& entries) {
  // The patch comes after the build, so it can place records where the builder would not, such as
  // a second K1ABC away from the list's own.
  std::vector<uint8_t> bytes = BuildDataFile(ParseRouteList(list, "list.routes"));
  for (const auto& [record, text] : entries) {
    // The 32 has to agree with the CharBias of the built file, so the list may not set header 15
    // to another value; left out, it is 32.
    IndexRecordBytes encoded = EncodeIndexRecord(text, 170, 32);
    // Overwrites in place, so the file keeps its length and the record must lie within the index.
    // Of two entries for the same record the later one stays.
    std::copy(encoded.begin(), encoded.end(),
              bytes.begin() + RecordOffset(record, IndexRecordLength));
  }
  MemoryFileSystem files;
  files.Add("QM170.OVL", std::move(bytes));
  IssueState issue = LoadServedIssue(files, "QM170.OVL");
  return ReadListIssue(RouteData{files, issue});
}

// A route without an issue belongs to the current one, 170, so these lines give 15 DEC 26 to plain
// routes and 15 NOV 26 to those marked issue 169. ListValidation faults a list whose route uses an
// undated issue. It is a std::string and not a plain literal because the cases join literals to it
// with +.
const std::string kDecember = "date 170 = 15 DEC 26\ndate 169 = 15 NOV 26\n";
// The December list a month on: every issue one further back, and January the current one.
const std::string kJanuary = "date 170 = 15 JAN 27\ndate 169 = 15 DEC 26\ndate 168 = 15 NOV 26\n";

// Each kind of change between two small issues, and what the text form tells of it.
TEST(ListDiffTest, TellsEachKindOfChangeOnceInIndexOrder) {
  // The before and after texts are whole route lists, each built and loaded on its own.
  struct Case {
    std::string name;
    std::string before;
    std::string after;
    // The exact output of PrintListDiff down to the last line feed; empty when nothing is to be
    // told.
    std::string told;
  };
  // Renumbering is judged by date. From kDecember to kJanuary, issue 170 of 15 DEC 26 becomes 169
  // and issue 169 of 15 NOV 26 becomes 168, so a route that follows its date is renumbered by 1
  // and not changed. Both moves share that distance and are counted in one line, which gives the
  // first as its example: 170 is now 169. A route that keeps its number while an older issue's
  // date moves, as 169 does from 15 NOV 26 to 01 NOV 26, is a change.
  const std::vector<Case> cases = {
      {"the same list", kDecember + "K1ABC via W2XYZ\n", kDecember + "K1ABC via W2XYZ\n", ""},
      {"a key added", kDecember + "K1ABC via W2XYZ\n",
       kDecember + "K1ABC via W2XYZ\nK1ABD issue 169 via W3ABC\n",
       "added K1ABD\n"
       "  after   169  15 NOV 26  older    via      W3ABC\n"
       "1 key added, 0 removed, 0 changed\n"},
      {"a key removed", kDecember + "9M2TZ not W9BAD\nK1ABC via W2XYZ\n",
       kDecember + "K1ABC via W2XYZ\n",
       "removed 9M2TZ\n"
       "  before  170  15 DEC 26  current  not-via  W9BAD\n"
       "0 keys added, 1 removed, 0 changed\n"},
      {"a route changed", kDecember + "K1ABC via W2XYZ\nK1ABC issue 169 via BUREAU\nK2ABC via H\n",
       kDecember + "K1ABC via W5QRM\nK1ABC issue 169 via BUREAU\nK2ABC via H\n",
       "changed K1ABC\n"
       "  before  170  15 DEC 26  current  via      W2XYZ\n"
       "  before  169  15 NOV 26  older    text     BUREAU\n"
       "  after   170  15 DEC 26  current  via      W5QRM\n"
       "  after   169  15 NOV 26  older    text     BUREAU\n"
       "0 keys added, 0 removed, 1 changed\n"},
      {"the same call, now a route not to use", kDecember + "K1ABC via W2XYZ\n",
       kDecember + "K1ABC not W2XYZ\n",
       "changed K1ABC\n"
       "  before  170  15 DEC 26  current  via      W2XYZ\n"
       "  after   170  15 DEC 26  current  not-via  W2XYZ\n"
       "0 keys added, 0 removed, 1 changed\n"},
      {"a route of another date under the same issue", kDecember + "K1ABC issue 169 via W2XYZ\n",
       "date 170 = 15 DEC 26\ndate 169 = 01 NOV 26\nK1ABC issue 169 via W2XYZ\n",
       "changed K1ABC\n"
       "  before  169  15 NOV 26  older    via      W2XYZ\n"
       "  after   169  01 NOV 26  older    via      W2XYZ\n"
       "0 keys added, 0 removed, 1 changed\n"},
      {"the same routes in another order", kDecember + "K1ABC via W2XYZ\nK1ABC via BUREAU\n",
       kDecember + "K1ABC via BUREAU\nK1ABC via W2XYZ\n",
       "changed K1ABC\n"
       "  before  170  15 DEC 26  current  via      W2XYZ\n"
       "  before  170  15 DEC 26  current  text     BUREAU\n"
       "  after   170  15 DEC 26  current  text     BUREAU\n"
       "  after   170  15 DEC 26  current  via      W2XYZ\n"
       "0 keys added, 0 removed, 1 changed\n"},
      {"the same meaning written otherwise", kDecember + "K1ABC via H\n",
       kDecember + "K1ABC via Home Call\n", ""},
      {"the same route renumbered only",
       kDecember + "K1ABC issue 169 via W2XYZ\nK1ABD issue 169 via W3ABC\n",
       "date 170 = 15 DEC 26\ndate 168 = 15 NOV 26\n"
       "K1ABC issue 168 via W2XYZ\nK1ABD issue 168 via W3ABC\n",
       "renumbered: 2 routes unchanged under other issues of the same dates: each 1 issue further "
       "back (issue 169 of 15 NOV 26 is now 168)\n"},
      {"a month on: the issue date new, the routes renumbered, the text files as they were",
       kDecember + "HELP file HELP.TXT\nK1ABC via W2XYZ\nK1ABC issue 169 via BUREAU\n",
       kJanuary + "HELP file HELP.TXT\nK1ABC issue 169 via W2XYZ\nK1ABC issue 168 via BUREAU\n",
       "issue date: \"15 DEC 26\" -> \"15 JAN 27\"\n"
       "renumbered: 2 routes unchanged under other issues of the same dates: each 1 issue further "
       "back (issue 170 of 15 DEC 26 is now 169)\n"
       "0 keys added, 0 removed, 0 changed\n"},
      // The issue's new date is told once, not as a change of every route it dates.
      {"a month on: the routes of the current issue kept current",
       kDecember + "K1ABC via W2XYZ\nK1ABC issue 169 via BUREAU\n",
       kJanuary + "K1ABC via W2XYZ\nK1ABC issue 168 via BUREAU\n",
       "issue date: \"15 DEC 26\" -> \"15 JAN 27\"\n"
       "renumbered: 1 route unchanged under other issues of the same dates: each 1 issue further "
       "back (issue 169 of 15 NOV 26 is now 168)\n"
       "0 keys added, 0 removed, 0 changed\n"},
      {"a reference's text changed, with the calls whose routes name it",
       kDecember + "*W3ABC via P.O. Box 12, Sampletown\nK1ABC via *W3ABC\nK2ABC via W2XYZ\n" +
           "ZL9ABC issue 169 via *W3ABC or direct\n",
       kDecember + "*W3ABC via P.O. Box 99, Newtown\nK1ABC via *W3ABC\nK2ABC via W2XYZ\n" +
           "ZL9ABC issue 169 via *W3ABC or direct\n",
       "changed *W3ABC\n"
       "  before  170  15 DEC 26  current  text     P.O. Box 12, Sampletown\n"
       "  after   170  15 DEC 26  current  text     P.O. Box 99, Newtown\n"
       "  named by K1ABC, ZL9ABC\n"
       "0 keys added, 0 removed, 1 changed\n"},
      {"only the header changed", "header 4 = Monthly issue\n" + kDecember + "K1ABC via W2XYZ\n",
       "header 4 = Monthly issue of the club\nheader 15 = 30\n" + kDecember + "K1ABC via W2XYZ\n",
       "header 4: \"Monthly issue\" -> \"Monthly issue of the club\"\n"
       "header 15: \"32\" -> \"30\"\n"
       "0 keys added, 0 removed, 0 changed\n"},
      {"keys in index order, whatever the change",
       kDecember + "*W3ABC via P.O. Box 12\nK1ABC via *W3ABC\nK1ABC/P via W2XYZ\n",
       kDecember + "*W3ABC via P.O. Box 13\nK1ABC via *W3ABC\nK0ABC via W2XYZ\n",
       "changed *W3ABC\n"
       "  before  170  15 DEC 26  current  text     P.O. Box 12\n"
       "  after   170  15 DEC 26  current  text     P.O. Box 13\n"
       "  named by K1ABC\n"
       "added K0ABC\n"
       "  after   170  15 DEC 26  current  via      W2XYZ\n"
       "removed K1ABC/P\n"
       "  before  170  15 DEC 26  current  via      W2XYZ\n"
       "1 key added, 1 removed, 1 changed\n"},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, since the cases share the two expectations below.
    SCOPED_TRACE(c.name);
    ListDiff diff = CompareIssues(IssueOf(c.before), IssueOf(c.after));
    EXPECT_EQ(PrintListDiff(diff), c.told);
    // A difference in issue numbers alone still counts as the same. Header and issue-date lines
    // are printed before the renumbered line, so a text that starts with "renumbered" has none of
    // them; the month-on cases start with "issue date" and must give false though 0 keys changed.
    EXPECT_EQ(diff.Same(), c.told.empty() || c.told.starts_with("renumbered"));
  }
}

// Records the same byte for byte in both files still differ where a walk reads them otherwise:
// no walk goes on from the first index record. A key standing in two runs of a file out of
// order is read from its last, as before the walk over both indexes.
TEST(ListDiffTest, TheSameRecordsElsewhereInTheIndexAreReadAsALookupReadsThem) {
  // Both texts are padded with blanks to 16 characters. The ":" before the marker in the second
  // makes it a continuation entry, so the pair is one key, AAA, with two routes.
  const std::string one = "AAA=ONE         ";
  const std::string two = "AAA:=TWO        ";
  struct Case {
    std::string name;
    // Records laid over the built file, by number; an empty list leaves the file as built.
    std::vector<std::pair<RecordNumber, std::string>> before;
    std::vector<std::pair<RecordNumber, std::string>> after;
    std::string told;
    // The member default lets a case leave this out, and then both files hold the same K1ABC route
    // of the list; the last case sets W5QRM to change it.
    std::string route_after = "W2XYZ";  // of the list's own K1ABC
  };
  // In the first case AAA stands on the first index record of the old file, where the walk stops
  // after ONE; one record further on, the walk reaches the continuation and reads TWO as well, so
  // the key is changed though its records are not. In the other two, K1ABC=ELSEWHERE stands ahead
  // of the list's own K1ABC, whose route is the one read: nothing is told while that stays W2XYZ,
  // and ELSEWHERE is not in the output.
  const std::vector<Case> cases = {
      {"a key moved off the first index record",
       {{FirstIndexRecord, one}, {FirstIndexRecord + 1, two}},
       {{FirstIndexRecord + 1, one}, {FirstIndexRecord + 2, two}},
       "changed AAA\n"
       "  before  170  15 DEC 26  current  text     ONE\n"
       "  after   170  15 DEC 26  current  text     ONE\n"
       "  after   170  15 DEC 26  current  text     TWO\n"
       "0 keys added, 0 removed, 1 changed\n"},
      {"a key in two runs, the last as before",
       {},
       {{FirstIndexRecord + 1, "K1ABC=ELSEWHERE "}},
       ""},
      {"a key in two runs, the last changed",
       {{FirstIndexRecord + 1, "K1ABC=ELSEWHERE "}},
       {{FirstIndexRecord + 1, "K1ABC=ELSEWHERE "}},
       "changed K1ABC\n"
       "  before  170  15 DEC 26  current  via      W2XYZ\n"
       "  after   170  15 DEC 26  current  via      W5QRM\n"
       "0 keys added, 0 removed, 1 changed\n",
       "W5QRM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides start from the same one-route list, so a difference told comes from the records
    // laid over it or from route_after.
    ListIssue before = PatchedIssueOf(kDecember + "K1ABC via W2XYZ\n", c.before);
    ListIssue after = PatchedIssueOf(kDecember + "K1ABC via " + c.route_after + "\n", c.after);
    EXPECT_EQ(PrintListDiff(CompareIssues(before, after)), c.told);
  }
}

TEST(ListDiffTest, MachineFormsHoldEveryChange) {
  ListIssue before = IssueOf("header 3 = Old\n" + kDecember +
                             "*W3ABC via Box 1, Sampletown\nK1ABC via *W3ABC\nK1ABD via W2XYZ\n");
  // Against the first list, *W3ABC and K1ABC move from issue 170 to 169 but keep the date 15 DEC
  // 26, so they make the 2 renumbered routes and no key change. K1ABD goes and K1ABE comes, both
  // as current routes. Header 3 gets a comma and quotes to exercise the escaping in both forms.
  ListIssue after = IssueOf("header 3 = New, \"quoted\"\n" + kJanuary +
                            "*W3ABC issue 169 via Box 1, Sampletown\nK1ABC issue 169 via *W3ABC\n"
                            "K1ABE via W2XYZ\n");
  ListDiff diff = CompareIssues(before, after);

  // Rows end in CR LF, and the field with a comma and quotes is wrapped in quotes with its own
  // quotes doubled. Rows that are not about a key reuse the columns: header texts stand under
  // "text", and so does the renumbered count, 2, with "key" left empty.
  EXPECT_EQ(ListDiffCsv(diff),
            "change,key,side,issue,date,current,kind,meaning,call,text\r\n"
            "header,header 3,before,,,,,,,Old\r\n"
            "header,header 3,after,,,,,,,\"New, \"\"quoted\"\"\"\r\n"
            "header,issue date,before,,,,,,,15 DEC 26\r\n"
            "header,issue date,after,,,,,,,15 JAN 27\r\n"
            "renumbered,,before,170,15 DEC 26,,,,,2\r\n"
            "renumbered,,after,169,15 DEC 26,,,,,2\r\n"
            "removed,K1ABD,before,170,15 DEC 26,current,via,via,W2XYZ,W2XYZ\r\n"
            "added,K1ABE,after,170,15 JAN 27,current,via,via,W2XYZ,W2XYZ\r\n");

  // Parsing first makes the checks independent of spacing and member order; text that is not valid
  // JSON throws and fails the test.
  nlohmann::json json = nlohmann::json::parse(ListDiffJson(diff));
  EXPECT_EQ(json["same"], false);
  // ASSERT and not EXPECT, so that the test ends here when the elements indexed below are not
  // there.
  ASSERT_EQ(json["texts"].size(), 2U);
  EXPECT_EQ(
      json["texts"][0],
      nlohmann::json({{"name", "header 3"}, {"before", "Old"}, {"after", "New, \"quoted\""}}));
  EXPECT_EQ(json["texts"][1]["name"], "issue date");
  // Issue numbers and the route count are JSON numbers; a string "170" would not compare equal.
  EXPECT_EQ(json["renumbered"],
            nlohmann::json::parse(
                R"([{"before": 170, "after": 169, "date": "15 DEC 26", "routes": 2}])"));
  // The renumbered *W3ABC and K1ABC have no entry here, since their routes are unchanged.
  ASSERT_EQ(json["keys"].size(), 2U);
  EXPECT_EQ(json["keys"][0]["key"], "K1ABD");
  EXPECT_EQ(json["keys"][0]["change"], "removed");
  // The side on which a key is missing must be an empty array; null or a member left out would not
  // compare equal.
  EXPECT_EQ(json["keys"][0]["after"], nlohmann::json::array());
  EXPECT_EQ(json["keys"][0]["before"][0]["call"], "W2XYZ");
  EXPECT_EQ(json["keys"][0]["before"][0]["meaning"], "via");
  EXPECT_EQ(json["keys"][1]["key"], "K1ABE");
  EXPECT_EQ(json["keys"][1]["change"], "added");
  // K1ABE is a route of issue 170 in the new file, which dates that issue 15 JAN 27.
  EXPECT_EQ(json["keys"][1]["after"][0]["date"], "15 JAN 27");
  EXPECT_EQ(json["keys"][1]["named_by"], nlohmann::json::array());

  // A changed reference names the keys whose routes name it in both forms.
  ListDiff reference = CompareIssues(IssueOf(kDecember + "*W3ABC via Box 1\nK1ABC via *W3ABC\n"),
                                     IssueOf(kDecember + "*W3ABC via Box 2\nK1ABC via *W3ABC\n"));
  json = nlohmann::json::parse(ListDiffJson(reference));
  // K1ABC's own route text is the same in both lists; it is named because the text behind *W3ABC
  // changed.
  EXPECT_EQ(json["keys"][0]["named_by"], nlohmann::json::array({"K1ABC"}));
  EXPECT_EQ(json["same"], false);
  // An issue compared with itself must turn "same" to true, which the checks above see only as
  // false.
  EXPECT_TRUE(nlohmann::json::parse(ListDiffJson(CompareIssues(before, before)))["same"]);
}

}  // namespace
}  // namespace qm::tool
