/*
 * Feeds short lists, written as string literals, to the parser and compares the header, dates,
 * routes and faults that come back. One test prints a list and parses the output again, so the
 * quoting of the printer and the unquoting of the parser are held to each other. The last two
 * tests go on to the builder: one shows that a suggested line builds, the other that a faulty list
 * throws and how its faults are worded. The tests share no state and can run in any order.
 */
#include "list/route_list.h"

#include <gtest/gtest.h>

#include "list/builder.h"

namespace qm::tool {
namespace {

TEST(RouteListTest, ReadsHeaderDatesAndRoutes) {
  RouteList list = ParseRouteList(
      "# synthetic\n"
      "header 1 = Route List of the Test\n"
      "header 4 = \" two \\\"quoted\\\" words \"\n"
      "\tdate 170 = 15 DEC 26\r\n"
      "date 160 = 01 JAN 26\n"
      "\n"
      "K1ABC   via W2XYZ\n"
      "K1ABC   issue 160 via *W3ABC issue 150\n"
      "\"K1 #X\" not W9BAD\n"
      "HELP    file QMHELP.TXT   \n"
      "K2AAA via \"\\x01\\\\ \"\n",
      "test.qml");
  EXPECT_EQ(list.Header[1], "Route List of the Test");
  EXPECT_EQ(list.Header[4], " two \"quoted\" words ");
  // No line gives element 2, so the default stands, and element 17 is copied from it once the last
  // line is read.
  EXPECT_EQ(list.Header[2], "170");
  EXPECT_EQ(list.Header[17], "170");
  EXPECT_EQ(list.Header[15], "32");
  EXPECT_EQ(list.HeaderLines[1], 2);
  EXPECT_EQ(list.HeaderLines[3], 0);
  // The line of this date starts with a tab and ends in CR LF; neither may reach the stored date.
  EXPECT_EQ(list.Dates.at(170), "15 DEC 26");
  EXPECT_EQ(list.Dates.at(160), "01 JAN 26");
  ASSERT_EQ(list.Routes.size(), 5U);
  EXPECT_EQ(list.Routes[0].Key, "K1ABC");
  EXPECT_EQ(list.Routes[0].Text, "W2XYZ");
  EXPECT_FALSE(list.Routes[0].Issue);
  // Comment and blank lines count too: the first route follows one comment, two headers, two dates
  // and a blank line, hence 7.
  EXPECT_EQ(list.Routes[0].Line, 7);
  EXPECT_EQ(list.Routes[1].Issue, 160);
  // "issue" is a keyword only between the key and the kind word. After "via" it is plain route
  // text, so "issue 150" stays in the text and the issue remains 160.
  EXPECT_EQ(list.Routes[1].Text, "*W3ABC issue 150");
  EXPECT_EQ(list.Routes[2].Key, "K1 #X");
  EXPECT_EQ(list.Routes[2].Kind, ListedRouteKind::kNotVia);
  EXPECT_EQ(list.Routes[3].Kind, ListedRouteKind::kTextFile);
  EXPECT_EQ(list.Routes[3].Text, "QMHELP.TXT");
  // Quotes keep the blank at the end, which a bare text such as QMHELP.TXT above loses.
  EXPECT_EQ(list.Routes[4].Text, "\x01\\ ");
}

TEST(RouteListTest, IssueOfTheCheckCopyFollowsElementTwo) {
  EXPECT_EQ(ParseRouteList("header 2 = 171\n", "a").Header[17], "171");
  // An element 17 with a line of its own is not overwritten by element 2, even when the two
  // differ.
  EXPECT_EQ(ParseRouteList("header 2 = 171\nheader 17 = 170\n", "a").Header[17], "170");
}

TEST(RouteListTest, PrintedListReadsBackUnchanged) {
  RouteList list = ParseRouteList("date 170 = 15 DEC 26\n", "a");
  list.Header[16] = "";
  list.Header[18] = "\t lead and trail ";
  // The length is passed because the text starts with a NUL, which would otherwise end it at once.
  // Six bytes stay under the limit of 9 for a date, so reading it back gives no fault.
  list.Dates[3] = std::string("\0\x7f\xff  x", 6);
  // A mix of texts that print bare and texts that need quotes. An empty one must print as "",
  // since a route with nothing after its kind word is a fault; "#hash" and "back\slash" stay bare,
  // as neither character is special inside a bare route text.
  for (const std::string& text :
       std::vector<std::string>{"plain", "", " lead", "trail ", "\"starts", "back\\slash", "#hash",
                                "tab\there", std::string("nul\0", 4)}) {
    list.Routes.push_back(
        {"K" + std::to_string(list.Routes.size()), ListedRouteKind::kVia, text, std::nullopt, 0});
  }
  // These three keys must be quoted: bare, the first would make the line a comment, the second
  // would end at its blank, and the third would open a quoted text.
  list.Routes.push_back({"#KEY", ListedRouteKind::kNotVia, "X", 160, 0});
  list.Routes.push_back({"K 1", ListedRouteKind::kTextFile, "F.TXT", std::nullopt, 0});
  list.Routes.push_back({"\"Q", ListedRouteKind::kVia, "Y", std::nullopt, 0});
  RouteList again = ParseRouteList(PrintRouteList(list), "b");
  EXPECT_EQ(again.Header, list.Header);
  EXPECT_EQ(again.Dates, list.Dates);
  ASSERT_EQ(again.Routes.size(), list.Routes.size());
  // Line is left out of the comparison: the routes added by hand carry 0, while those read back
  // carry their place in the printed list.
  for (size_t k = 0; k < list.Routes.size(); ++k) {
    EXPECT_EQ(again.Routes[k].Key, list.Routes[k].Key);
    EXPECT_EQ(again.Routes[k].Kind, list.Routes[k].Kind);
    EXPECT_EQ(again.Routes[k].Text, list.Routes[k].Text) << k;
    EXPECT_EQ(again.Routes[k].Issue, list.Routes[k].Issue);
  }
}

TEST(RouteListTest, LinesThatCannotBeReadAreFaultsThatSayWhatToWrite) {
  struct Case {
    std::string line;
    // A part of the expected message, looked for anywhere in it.
    std::string message;
  };
  const Case cases[] = {
      {"header 19 = x", "the header element must be a number from 1 to 18, not \"19\": write"},
      {"header 3 x", "expected \"=\" after the header element, found \"x\": write header 3 = TEXT"},
      {"header 1 = a\nheader 1 = b", "header 1 is already given on line 2: keep one"},
      {"date 256 = 1 JAN 26", "the issue of a date must be a number from 0 to 255"},
      {"date 170 = 15 DECEMBER 26",
       "a date has at most 9 characters; \"15 DECEMBER 26\" has 14: "
       "shorten it, as in date 170 = 15 DEC 26"},
      {"date 1 = a\ndate 1 = b", "the date of issue 1 is already given on line 2: keep one"},
      {"K1ABC W2XYZ", "after the key K1ABC, found \"W2XYZ\": write K1ABC via W2XYZ"},
      {"K1ABC vai W2XYZ", "found \"vai\": write \"via\""},
      {"K1ABC fiel HELP.TXT", "found \"fiel\": write \"file\" (K1ABC file HELP.TXT)"},
      {"k1abc vai \"W2 XYZ\"", "found \"vai\": write \"via\" (K1ABC via W2 XYZ)"},
      {"K1ABC", "found nothing: write K1ABC via ROUTE"},
      {"K1ABC issue x via W2XYZ", "the issue of a route must be a number from 0 to 255"},
      {"K1ABC via", "the route of K1ABC has no text: write it after \"via\""},
      {"K1ABC via \"W2XYZ", "quoted text has no closing quote: end it with \""},
      {"K1ABC via \"W2\" XYZ", "unexpected \"XYZ\" after the closing quote: put the whole text"},
      {"K1ABC via \"\\q\"", "unknown escape \\q in quoted text: write \\\" for a quote"},
      {"K1ABC via \"\\x4\"", "\\x needs two hex digits"},
      {"K1ABC via M\xC3\xBCller",
       "the line holds \"\xC3\xBC\" (U+00FC) at column 12; keys, header and route texts take "
       "ASCII only: write \"ue\" for it"},
      {"K1ABC via Stra\xC3\x9F"
       "e",
       "\"\xC3\x9F\" (U+00DF) at column 15; keys, header"},
      {"D\xC3\x96RTE via W2XYZ",
       "(U+00D6) at column 2; keys, header and route texts take ASCII "
       "only: write \"OE\" for it"},
      {"header 1 = Caf\xC3\xA9", "(U+00E9) at column 15"},
      {"K1ABC via \xE2\x98\xBA",
       "(U+263A) at column 11; keys, header and route texts take ASCII "
       "only: write it in ASCII letters"},
      {"K1ABC via \xFC", "the line holds the byte \\xfc at column 11, which is no UTF-8"},
      {"K1ABC via \xEF\xBB\xBF", "the line holds \"<BOM>\" (U+FEFF) at column 11"},
  };
  for (const Case& c : cases) {
    std::string text = "# first line\n" + c.line + "\nK2AAA via W2XYZ\n";
    int line = static_cast<int>(std::count(c.line.begin(), c.line.end(), '\n')) + 2;
    RouteList list = ParseRouteList(text, "list.qml");
    // Exactly one fault: a date that is too long, for instance, must not cause a second. Stopping
    // here also guards the index 0 below.
    ASSERT_EQ(list.Faults.Count(), 1U) << c.line;
    EXPECT_EQ(list.Faults.Listed()[0].Line, line) << c.line;
    EXPECT_NE(list.Faults.Listed()[0].Message.find(c.message), std::string::npos)
        << list.Faults.Listed()[0].Message;
    // The lines after a bad one are still read.
    ASSERT_FALSE(list.Routes.empty()) << c.line;
    EXPECT_EQ(list.Routes.back().Key, "K2AAA") << c.line;
  }
}

// A byte order mark that an editor puts before the first line is no part of it.
TEST(RouteListTest, AByteOrderMarkBeforeTheFirstLineIsSkipped) {
  // The mark is a literal of its own because the "d" of "date" is a hex digit and would be read as
  // part of the last escape.
  RouteList list = ParseRouteList(
      "\xEF\xBB\xBF"
      "date 170 = 15 DEC 26\nK1ABC via W2XYZ\n",
      "list.qml");
  EXPECT_EQ(list.Faults.Count(), 0U) << list.Faults.Listed()[0].Message;
  EXPECT_EQ(list.Dates.at(170), "15 DEC 26");
  ASSERT_EQ(list.Routes.size(), 1U);
}

// What the message for a line without a kind word suggests is itself a line that builds.
TEST(RouteListTest, TheLineSuggestedForAMisspeltOneIsValid) {
  struct Case {
    std::string line;
    std::string suggested;
  };
  // Keys are upper-cased when that gives a usable one. The word of 21 characters exceeds the limit
  // of 12 and "k1=abc" holds a character that keys may not, so both fall back to K1ABC. The last
  // two are one letter short of "header" and "date".
  const Case cases[] = {
      {"frobnicate", "FROBNICATE via ROUTE"},
      {"k1abc", "K1ABC via ROUTE"},
      {"k1abc w2xyz", "K1ABC via w2xyz"},
      {"K1ABC QSL via W2XYZ", "K1ABC via QSL via W2XYZ"},
      {"averyveryverylongword", "K1ABC via ROUTE"},
      {"k1=abc w2xyz", "K1ABC via w2xyz"},
      {"heder", "header 1 = TEXT"},
      {"dat", "date 170 = 15 DEC 26"},
  };
  for (const Case& c : cases) {
    RouteList list = ParseRouteList(c.line + "\n", "list.qml");
    ASSERT_EQ(list.Faults.Count(), 1U) << c.line;
    std::string message = list.Faults.Listed()[0].Message;
    size_t write = message.find(": write ");
    ASSERT_NE(write, std::string::npos) << message;
    // 8 is the length of ": write ". The next line cuts off a closing condition; without one, find
    // gives npos and the whole text is kept.
    std::string suggestion = message.substr(write + 8);
    suggestion = suggestion.substr(0, suggestion.find(" if that is"));
    EXPECT_EQ(suggestion, c.suggested) << message;
    // K1ABD differs from the keys suggested, and gives the list a route even when the suggestion
    // is a header or date line.
    std::string list_text = "K1ABD via W2XYZ\n" + suggestion + "\n";
    // Added only when the suggestion is not itself the date of issue 170, as a second one would be
    // a fault.
    if (!suggestion.starts_with("date 170")) list_text += "date 170 = 15 DEC 26\n";
    EXPECT_NO_THROW(BuildDataFile(ParseRouteList(list_text, "list.qml"))) << list_text;
  }
}

// Control characters, a NUL and a byte order mark in a list reach a message escaped, so that
// the message is whole and cannot act on the terminal.
TEST(RouteListTest, MessagesShowControlCharactersEscaped) {
  // The count of 83 bytes takes in the NUL on the third line, at which a plain literal would be
  // cut short. Change it whenever the text changes.
  const std::string list = std::string(
      "date 170 = 15 DEC 26\n"
      "K1\x1b[31mRED vai W2XYZ\n"
      "K1\0AB vai W2XYZ\n"
      "K2 via \xEF\xBB\xBF\n"
      "K3\x9b via W2XYZ\n",
      83);
  try {
    BuildDataFile(ParseRouteList(list, "list\x07.qml"));
    FAIL() << "built a list with faults";
  } catch (const ListError& error) {
    std::string what = error.what();
    for (char c : what) {
      // Line breaks are allowed since the message spans several lines. The cast keeps bytes above
      // 127 from counting as negative where char is signed.
      EXPECT_TRUE(c == '\n' || (static_cast<uint8_t>(c) >= 32 && c != 127)) << what;
    }
    for (const char* shown :
         {"list\\x07.qml:2: ", "K1\\x1b[31mRED", "K1\\0AB", "<BOM>", "the byte \\x9b"}) {
      EXPECT_NE(what.find(shown), std::string::npos) << shown << " in\n" << what;
    }
  }
}

}  // namespace
}  // namespace qm::tool
