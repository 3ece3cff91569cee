#include "lookup/rewrite.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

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
  for (const Case& c : cases) EXPECT_EQ(RewriteRoute(c.route), c.shown) << c.route;
}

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

}  // namespace
}  // namespace qm
