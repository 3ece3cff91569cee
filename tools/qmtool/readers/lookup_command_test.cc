/*
 * Runs the lookup reader on small data files and compares its text, its JSON document and its exit
 * status with what is expected. The fixture writes a data file into a temporary directory, and its
 * Lookup helper runs the command there with output caught in memory. Most tests ask for the same
 * calls twice, as text and as JSON, and check the two forms against one table of cases. The last
 * test stands outside the fixture: it builds its own image and names the file in the arguments.
 */
#include "readers/lookup_command.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/text.h"
#include "list/builder.h"
#include "readers/json_output.h"
#include "readers/read_commands.h"
#include "support/every_kind_image.h"
#include "support/memory_io.h"
#include "support/raw_image.h"
#include "support/temp_directory.h"

namespace qm::tool {
namespace {

using nlohmann::json;

// A route as the test expects it in the JSON document; a null reference is nullptr.
struct ExpectedRoute {
  int issue;
  const char* date;
  bool current;
  bool continuation;
  const char* kind;
  const char* text;
  // With its star, as in "*W6REF"; nullptr where the document must hold null.
  const char* reference;
};

// A wrong count ends this helper before it indexes past either list, but not the test that called
// it, which goes on to its next check.
void ExpectRoutes(const json& routes, const std::vector<ExpectedRoute>& expected,
                  const std::string& context) {
  ASSERT_EQ(routes.size(), expected.size()) << context;
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(context + " route " + std::to_string(i));
    // The fields are read with at(), which throws when one is missing, so a dropped field fails
    // the test instead of reading as null.
    const json& route = routes[i];
    EXPECT_EQ(route.at("issue"), expected[i].issue);
    EXPECT_EQ(route.at("date"), expected[i].date);
    EXPECT_EQ(route.at("current"), expected[i].current);
    EXPECT_EQ(route.at("continuation"), expected[i].continuation);
    EXPECT_EQ(route.at("kind"), expected[i].kind);
    EXPECT_EQ(route.at("text"), expected[i].text);
    // The null case needs its own branch: comparing the JSON value with a null char pointer would
    // try to make a string of it.
    if (expected[i].reference) {
      EXPECT_EQ(route.at("reference"), expected[i].reference);
    } else {
      EXPECT_TRUE(route.at("reference").is_null());
    }
  }
}

// The data file of every kind of route, where qm170 would look for it.
class LookupTest : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture for each test, so a test can write another list over this file
  // without changing what the others read.
  LookupTest() { directory_.Write("QM170.OVL", test::EveryKindImage().Bytes()); }

  struct Run {
    int status;
    std::string out;
    std::string errors;
  };
  // Runs the command on the fixture's directory and returns all it wrote. DataFile stays unset, so
  // the file is found through the prefix given to MemoryIo. Each call uses a new MemoryIo, which
  // keeps the output of a text run apart from that of a JSON run.
  Run Lookup(std::vector<std::string> calls, bool as_json) {
    ReaderArguments arguments;
    arguments.Calls = std::move(calls);
    arguments.Json = as_json;
    test::MemoryIo io(directory_.prefix());
    int status = test::RunAsQmtool(RunLookup, arguments, ExitPolicy::kFailureIsTwo, io);
    return {status, io.out(), io.errors()};
  }

  test::TempDirectory directory_;
};

struct KindCase {
  const char* name;
  const char* call;
  // The whole output for the call, compared byte for byte, column blanks and last line end
  // included.
  std::string plain;
  std::vector<ExpectedRoute> routes;
};

const std::vector<KindCase>& KindCases() {
  // Made on the first call and kept until the program ends, so the returned reference stays valid.
  // In the first case issue 170 prints as current and issue 160 as older, and each route after the
  // first is a continuation. The kind column is seven wide, the length of "not-via", so "via" is
  // followed by four blanks of padding and the two that part the columns.
  static const std::vector<KindCase> cases = {
      {"CurrentOlderContinuationsAndNotVia",
       "K1ABC",
       "K1ABC  170  01 DEC 26  current  first  via      W2XYZ\n"
       "K1ABC  170  01 DEC 26  current  cont   via      W3ABC/P\n"
       "K1ABC  160  01 JAN 26  older    cont   text     QSL via bureau or direct\n"
       "K1ABC  160  01 JAN 26  older    cont   not-via  W9BAD\n",
       {{170, "01 DEC 26", true, false, "via", "W2XYZ", nullptr},
        {170, "01 DEC 26", true, true, "via", "W3ABC/P", nullptr},
        {160, "01 JAN 26", false, true, "text", "QSL via bureau or direct", nullptr},
        {160, "01 JAN 26", false, true, "not-via", "W9BAD", nullptr}}},
      {"CurrentNotVia",
       "K6NOT",
       "K6NOT  170  01 DEC 26  current  first  not-via  W7XX\n",
       {{170, "01 DEC 26", true, false, "not-via", "W7XX", nullptr}}},
      {"HomeCall",
       "K2H",
       "K2H  170  01 DEC 26  current  first  home     Home Call\n",
       {{170, "01 DEC 26", true, false, "home", "Home Call", nullptr}}},
      {"PirateRewrite",
       "K3P",
       "K3P  170  01 DEC 26  current  first  text     a Pirate named Zorb.  Sorry about that!\n",
       {{170, "01 DEC 26", true, false, "text", "a Pirate named Zorb.  Sorry about that!",
         nullptr}}},
      {"CallbookRewrite",
       "K4CB",
       "K4CB  170  01 DEC 26  current  first  text     ABCDEF: HI or later CBA\n",
       {{170, "01 DEC 26", true, false, "text", "ABCDEF: HI or later CBA", nullptr}}},
      {"TextFileNamedNotShown",
       "HELP",
       "HELP  170  01 DEC 26  current  first  file     QMHELP.TXT\n",
       {{170, "01 DEC 26", true, false, "file", "QMHELP.TXT", nullptr}}},
      {"LowerCaseCall",
       "k2h",
       "K2H  170  01 DEC 26  current  first  home     Home Call\n",
       {{170, "01 DEC 26", true, false, "home", "Home Call", nullptr}}},
  };
  return cases;
}

TEST_F(LookupTest, EveryKindOfRoutePlainAndJson) {
  for (const KindCase& c : KindCases()) {
    SCOPED_TRACE(c.name);
    Run plain = Lookup({c.call}, false);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, c.plain);
    Run as_json = Lookup({c.call}, true);
    EXPECT_EQ(as_json.status, 0);
    json document = json::parse(as_json.out);
    ASSERT_EQ(document.at("calls").size(), 1u);
    const json& call = document["calls"][0];
    // The document holds the key looked up, not the call as typed: k2h comes back as K2H.
    EXPECT_EQ(call.at("call"), UpperCase(c.call));
    EXPECT_EQ(call.at("found"), true);
    // None of the routes in the table names a reference, so nothing is followed.
    EXPECT_TRUE(call.at("follow_ups").empty());
    ExpectRoutes(call.at("routes"), c.routes, c.name);
  }
}

// Each route links to the key whose answer tells more of its call, where the file holds one.
TEST_F(LookupTest, JsonLinksEachRouteToAKeyTheFileHolds) {
  // Takes the place of the fixture's data file, so the lookups below read this list. It holds
  // W2XYZ only as the reference *W2XYZ, W3MGR as a plain key, and W9NONE not at all.
  directory_.Write("QM170.OVL", BuildDataFile(ParseRouteList("date 170 = 15 DEC 26\n"
                                                             "K1ABC    via W2XYZ\n"
                                                             "K1ABC    via W3MGR\n"
                                                             "K1ABC    via W9NONE\n"
                                                             "K1ABC    not W3MGR\n"
                                                             "K1ABC    via \"*W2XYZ or direct\"\n"
                                                             "*W2XYZ   via Box 2\n"
                                                             "W3MGR    via Box 3\n"
                                                             "FS/W3MGR via H\n"
                                                             "W3MGR/P  via H\n",
                                                             "links")));
  struct Case {
    const char* call;
    // Counted from 0 in the order of the list: for K1ABC, 0 is via W2XYZ and 4 is the text that
    // names *W2XYZ.
    size_t route;
    // A JSON value, so that one comparison serves for a key and for null.
    json link;
  };
  // Route 0 falls to *W2XYZ because W2XYZ has no key of its own, and route 1 finds W3MGR. Route 2
  // names a call the list lacks. Route 3 gets no link although W3MGR is a key, since it says not
  // to use that call. The home routes of FS/W3MGR and W3MGR/P lead to W3MGR, whose own route names
  // no call.
  for (const Case& c : std::vector<Case>{{"K1ABC", 0, "*W2XYZ"},
                                         {"K1ABC", 1, "W3MGR"},
                                         {"K1ABC", 2, nullptr},
                                         {"K1ABC", 3, nullptr},
                                         {"K1ABC", 4, "*W2XYZ"},
                                         {"FS/W3MGR", 0, "W3MGR"},
                                         {"W3MGR/P", 0, "W3MGR"},
                                         {"W3MGR", 0, nullptr}}) {
    SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.route));
    json routes = json::parse(Lookup({c.call}, true).out)["calls"][0]["routes"];
    // Needed before the index below: on an array that is not const, operator[] past the end fills
    // in nulls, and a missing route would then pass for one with a null link.
    ASSERT_GT(routes.size(), c.route);
    EXPECT_EQ(routes[c.route]["link"], c.link);
  }
}

// A portable call that the list lacks is answered with its home call's routes, found, and the
// document names the home call; a call listed itself, or whose home call is not, keeps its own.
TEST_F(LookupTest, PortableCallAnsweredByItsHomeCall) {
  // One call for each outcome: K2H/P is answered by K2H, W3MGR/P is listed itself, and for K9ZZZ/P
  // neither the call nor K9ZZZ is found. That last one alone makes the status kReaderNotFound.
  Run run = Lookup({"K2H/P", "W3MGR/P", "K9ZZZ/P"}, false);
  EXPECT_EQ(run.status, kReaderNotFound);
  EXPECT_TRUE(
      run.out.starts_with("K2H/P is not in the list; the routes of its home call K2H:\n"
                          "K2H  170  01 DEC 26  current  first  home     Home Call\n\n"))
      << run.out;
  // The first line end closes the block before and the second is the blank line between blocks.
  EXPECT_TRUE(run.out.ends_with("\n\nK9ZZZ/P  not found\n")) << run.out;
  json calls = json::parse(Lookup({"K2H/P", "W3MGR/P", "K9ZZZ/P"}, true).out)["calls"];
  json home = json::parse(Lookup({"K2H"}, true).out)["calls"][0];
  EXPECT_EQ(calls[0]["call"], "K2H/P");
  EXPECT_EQ(calls[0]["found"], true);
  EXPECT_EQ(calls[0]["home_call"], "K2H");
  // The routes must equal those of a direct lookup of K2H, field by field and link included.
  EXPECT_EQ(calls[0]["routes"], home["routes"]);
  EXPECT_EQ(calls[1]["call"], "W3MGR/P");
  EXPECT_FALSE(calls[1].contains("home_call"));
  EXPECT_EQ(calls[2]["found"], false);
  EXPECT_FALSE(calls[2].contains("home_call"));
  // An answer from the home call counts as found, so the status is 0; a call typed in lower case
  // gets there too.
  EXPECT_EQ(Lookup({"k2h/p"}, false).status, 0);
}

TEST_F(LookupTest, SeveralCallsOneBlockEachInOrder) {
  // The missing call stands in the middle to show that it does not stop the run: K2H after it is
  // still answered, and the status tells of the miss.
  Run run = Lookup({"K6NOT", "K9ZZZ", "K2H"}, false);
  EXPECT_EQ(run.status, kReaderNotFound);
  // A blank line stands between blocks and none after the last. The key column is as wide as the
  // longest key of its own block, so K2H is not padded to the width of K6NOT.
  EXPECT_EQ(run.out,
            "K6NOT  170  01 DEC 26  current  first  not-via  W7XX\n"
            "\n"
            "K9ZZZ  not found\n"
            "\n"
            "K2H  170  01 DEC 26  current  first  home     Home Call\n");
  json document = json::parse(Lookup({"K6NOT", "K9ZZZ", "K2H"}, true).out);
  ASSERT_EQ(document["calls"].size(), 3u);
  EXPECT_EQ(document["calls"][0]["found"], true);
  EXPECT_EQ(document["calls"][1]["call"], "K9ZZZ");
  EXPECT_EQ(document["calls"][1]["found"], false);
  EXPECT_TRUE(document["calls"][1]["routes"].empty());
  EXPECT_EQ(document["calls"][2]["call"], "K2H");
}

// K5REF names *W6REF, whose text block names *K5REF, which names *W6REF again; K7LOOP leads
// through *A1 and *B1 to *C1, which names *A1 again. Each cycle ends where qm170's does. *A1
// stands on the first index record, where qm170 shows one entry only. Calls of two characters
// such as A1 are too short for callsigns, so their routes are texts.
TEST_F(LookupTest, FollowUpsInQm170sOrderAndCyclesEnd) {
  struct FollowUpCase {
    const char* call;
    std::string plain;
    // The references in the order they are followed, each with its routes. Each case needs at
    // least one, as the loop below reads the first without a check.
    std::vector<std::pair<const char*, std::vector<ExpectedRoute>>> follow_ups;
  };
  // The key column takes the width of the longest key in the block: K5REF gets one blank more to
  // match *W6REF, and *A1 three more to match K7LOOP. A route to a reference shows its text
  // without the star, such as W6REF, while the reference field keeps it.
  const std::vector<FollowUpCase> cases = {
      {"K5REF",
       "K5REF   170  01 DEC 26  current  first  via      W6REF\n"
       "*W6REF  170  01 DEC 26  current  first  text     QSL via W8MGR *K5REF -o more\n"
       "*K5REF  170  01 DEC 26  current  first  via      W6REF\n",
       {{"*W6REF",
         {{170, "01 DEC 26", true, false, "text", "QSL via W8MGR *K5REF -o more", "*K5REF"}}},
        {"*K5REF", {{170, "01 DEC 26", true, false, "via", "W6REF", "*W6REF"}}}}},
      {"K7LOOP",
       "K7LOOP  170  01 DEC 26  current  first  text     A1\n"
       "*A1     170  01 DEC 26  current  first  text     FIRST *B1\n"
       "*B1     170  01 DEC 26  current  first  text     C1\n"
       "*C1     170  01 DEC 26  current  first  text     A1 OTHER\n",
       {{"*A1", {{170, "01 DEC 26", true, false, "text", "FIRST *B1", "*B1"}}},
        {"*B1", {{170, "01 DEC 26", true, false, "text", "C1", "*C1"}}},
        {"*C1", {{170, "01 DEC 26", true, false, "text", "A1 OTHER", "*A1"}}}}},
  };
  for (const FollowUpCase& c : cases) {
    SCOPED_TRACE(c.call);
    Run plain = Lookup({c.call}, false);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, c.plain);
    json call = json::parse(Lookup({c.call}, true).out)["calls"][0];
    // The call's first route must name the reference that is followed first.
    EXPECT_EQ(call["routes"][0]["reference"], c.follow_ups[0].first);
    // Also shows that a cycle has ended: one more turn round it would give more follow-ups than
    // the table holds.
    ASSERT_EQ(call["follow_ups"].size(), c.follow_ups.size());
    for (size_t i = 0; i < c.follow_ups.size(); ++i) {
      const json& follow_up = call["follow_ups"][i];
      std::string reference = c.follow_ups[i].first;
      EXPECT_EQ(follow_up.at("reference"), reference);
      EXPECT_EQ(follow_up.at("call"), reference.substr(1));
      EXPECT_EQ(follow_up.at("found"), true);
      ExpectRoutes(follow_up.at("routes"), c.follow_ups[i].second, reference);
    }
  }
}

// Texts of the file in code page 437 come out in UTF-8 in both forms; a reference whose key is
// not in the index is a follow-up not found, reported as a reference not in the list, and the
// call itself still counts as found. Both
// routes name the reference before it is followed, so qm170 follows it twice, and so does
// lookup.
TEST(LookupCallTest, CodePageConvertedAndDanglingReference) {
  test::RawImage image;
  // Byte 0x81 is ü in code page 437, so the date must come out as "15 MüR 25". The R is no hex
  // digit and so ends the escape.
  image.dates[150] = "15 M\x81R 25";
  image.Entry("A=X");  // the first index record, which qm170 shows alone
  // The text of this entry is in blocks[1], filled below, and its date is the one set for issue
  // 150; it prints as older beside the entry of issue 170.
  image.Entry("K1ABC>" + EncodeBlockRef(1, 32), 150);
  image.Entry("K1ABC:=*W9GONE");
  // Code page 437 shows byte 0x01 as a smiling face, U+263A, so the expected text holds that
  // character and not a control code.
  image.blocks[1] = "CAF\x01 *W9GONE";
  test::TempDirectory directory;
  directory.Write("QM170.OVL", image.Bytes());
  ReaderArguments arguments;
  arguments.Calls = {"K1ABC"};
  // Names the file outright, so the MemoryIo objects here need no directory.
  arguments.DataFile = (directory.path() / "QM170.OVL").string();
  test::MemoryIo plain;
  EXPECT_EQ(RunLookup(arguments, plain), 0);
  EXPECT_EQ(plain.out(),
            "K1ABC    150  15 M\u00fcR 25  older    first  text     CAF\u263a *W9GONE\n"
            "K1ABC    170  01 DEC 26  current  cont   via      W9GONE\n"
            "*W9GONE  reference *W9GONE is not in the list\n"
            "*W9GONE  reference *W9GONE is not in the list\n");
  arguments.Json = true;
  // A second MemoryIo, so that the text of the first run does not stand before the JSON to be
  // parsed.
  test::MemoryIo out;
  EXPECT_EQ(RunLookup(arguments, out), 0);
  json call = json::parse(out.out())["calls"][0];
  EXPECT_EQ(call["routes"][0]["date"], "15 M\u00fcR 25");
  EXPECT_EQ(call["routes"][0]["text"], "CAF\u263a *W9GONE");
  ASSERT_EQ(call["follow_ups"].size(), 2u);
  EXPECT_EQ(call["follow_ups"][0]["reference"], "*W9GONE");
  EXPECT_EQ(call["follow_ups"][0]["found"], false);
  // A reference not in the index still has its routes field, as an empty array, so a reader can
  // loop over it without a test.
  EXPECT_TRUE(call["follow_ups"][0]["routes"].empty());
}

}  // namespace
}  // namespace qm::tool
