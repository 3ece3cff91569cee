/*
 * Drives the three steps that turn a stored route text into what a reader gets: the rewrite, the
 * cut of a "*" reference, and the meaning drawn from these with the kind and key. Each test walks
 * a table of literal rows, with routes built by hand and no data file.
 */
#include "lookup/rewrite.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// In "ABCDEFGHICB)XYZ" the "CB)" lies at index 9: indexes 7 and 8 give the year "HI", 0 to 5 the
// text kept, and the "G" at 6 is dropped, as is what follows "CB)". Only trailing blanks are
// ignored, so " H" is no home call.
TEST(RewriteRouteTest, HomeCallPirateAndCallbook) {
  struct Case {
    const char* route;
    const char* shown;
  } cases[] = {
      {"H", "Home Call"},
      {"H     ", "Home Call"},
      {" H", " H"},
      {"PIRATE   ", "a Pirate named Zorb.  Sorry about that!"},
      {"ABCDEFGHICB)XYZ", "ABCDEF: HI or later CBA"},
      {"XY9CB)", ": Y9 or later CBA"},  // position 1 is the one dropped
      {"ABCB)", "ABCB)"},               // too little before "CB)": left as it is
      {"CB)", "CB)"},
  };
  for (const Case& c : cases) EXPECT_EQ(RewriteRoute(c.route).Text, c.shown) << c.route;
}

// The earlier cut wins: in "*W2XYZ-o more" the "-o" at index 6 comes before the blank at 8, in
// "*W2XYZ/P -o" the blank at 8 before the "-o" at 9. An upper-case "-O" does not cut.
TEST(FollowUpReferenceTest, CutsTheReferenceAtABlankOrDashO) {
  struct Case {
    const char* text;
    const char* reference;
  } cases[] = {
      {"*W2XYZ", "*W2XYZ"},        {"*W2XYZ via bureau", "*W2XYZ"}, {"*W2XYZ-o more", "*W2XYZ"},
      {"*W2XYZ/P -o", "*W2XYZ/P"}, {"*W2-X -oY", "*W2-X"},          {"*W2XYZ-O", "*W2XYZ-O"},
  };
  for (const Case& c : cases) EXPECT_EQ(FollowUpReference(c.text), c.reference) << c.text;
  EXPECT_EQ(FollowUpReference("via *W2XYZ-o more"), "*W2XYZ");  // the first "*" on
  EXPECT_EQ(FollowUpReference("via W2XYZ"), std::nullopt);
}

// What every form of route means, as every reader takes it.
TEST(InterpretRouteTest, EachFormOfRouteSaysWhatItMeans) {
  using enum RouteMeaning;
  // The members in the order of the table's columns, not packed: the table is read by eye.
  struct Case {  // NOLINT(clang-analyzer-optin.performance.Padding)
    RouteKind kind;
    const char* key;
    const char* stored;
    RouteMeaning meaning;
    const char* call;
    bool alone;
    const char* year;
  } cases[] = {
      {RouteKind::kViaCell, "9M2TZ", "N4DXM       ", kVia, "N4DXM", true, ""},
      {RouteKind::kViaText, "C6AXX", "*N4DXM", kVia, "N4DXM", true, ""},
      {RouteKind::kViaBlock, "*W5QRM", "*DL2BRV or direct", kVia, "DL2BRV", false, ""},
      {RouteKind::kViaBlock, "K1ABC", "QSL via *K5REF -o more", kFreeText, "", false, ""},
      {RouteKind::kViaText, "K1ABC", "*BUREAU or direct", kFreeText, "", false, ""},
      {RouteKind::kViaText, "K1ABC", "BUREAU", kFreeText, "", false, ""},
      {RouteKind::kViaBlock, "*N4DXM", "Box 44, Sample Falls, ZZ 30911", kFreeText, "", false, ""},
      {RouteKind::kNotVia, "C6AXX", "K2FAKE      ", kNotVia, "K2FAKE", false, ""},
      {RouteKind::kNotVia, "K1ABC", "*W9BAD", kNotVia, "W9BAD", false, ""},
      {RouteKind::kNotVia, "K1ABC", "BUREAU", kNotVia, "BUREAU", false, ""},
      {RouteKind::kViaText, "VP2E/K1ABC", "H", kHomeCall, "K1ABC", false, ""},
      {RouteKind::kViaText, "K2H", "Home Call", kHomeCall, "K2H", false, ""},
      {RouteKind::kViaText, "*3D2/PY0DUM", "H  ", kHomeCall, "PY0DUM", false, ""},
      {RouteKind::kViaText, "K3P", "PIRATE", kPirate, "", false, ""},
      {RouteKind::kViaCell, "K4CB", "ABCDEFGHICB)", kCallbook, "", false, "HI"},
      {RouteKind::kTextFile, "HELP", "QMHELP.TXT  ", kTextFile, "", false, ""},
  };
  for (const Case& c : cases) {
    // InterpretRoute does not read ContinuesEntryBefore, so both values must give the same result.
    for (bool continuation : {false, true}) {
      // A fresh Route per case: InterpretRoute leaves the call, its flag and the year untouched
      // where the meaning has no use for them, so the table's empty and false columns expect the
      // defaults.
      Route route;
      route.Kind = c.kind;
      route.Key = c.key;
      route.StoredText = c.stored;
      route.ContinuesEntryBefore = continuation;
      InterpretRoute(route);
      SCOPED_TRACE(std::string(c.key) + " " + c.stored);
      EXPECT_EQ(route.Meaning, c.meaning);
      EXPECT_EQ(route.Call, c.call);
      EXPECT_EQ(route.CallAlone, c.alone);
      EXPECT_EQ(route.CallbookYear, c.year);
    }
  }
}

}  // namespace
}  // namespace qm
