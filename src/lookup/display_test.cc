/*
 * Checks how references are cut, stacked and remembered, how route texts are reworded, and where a
 * compact follow-up line breaks. The stack and rewrite tests need no data file. The ShowRoutes
 * test builds a raw image in memory, searches it and compares all the console output.
 */
#include "lookup/display.h"

#include <gtest/gtest.h>

#include "console/stream_devices.h"
#include "lookup/search.h"
#include "raw_image.h"

namespace qm {
namespace {

std::vector<std::string> Drain(FollowUpStack& stack) {
  std::vector<std::string> popped;
  while (!stack.empty()) popped.push_back(stack.Pop());
  return popped;
}

// The pairs cover a cut at the blank, a cut at "-o", whichever comes first when both occur, and
// "-O", which does not cut because the match is case-sensitive.
TEST(FollowUpStackTest, CutsTheReferenceAtABlankOrDashO) {
  struct Case {
    const char* text;
    const char* reference;
  } cases[] = {
      {"*W2XYZ", "*W2XYZ"},        {"*W2XYZ via bureau", "*W2XYZ"}, {"*W2XYZ-o more", "*W2XYZ"},
      {"*W2XYZ/P -o", "*W2XYZ/P"}, {"*W2-X -oY", "*W2-X"},          {"*W2XYZ-O", "*W2XYZ-O"},
  };
  for (const Case& c : cases) {
    // A fresh stack for each case: on a shared one the second "*W2XYZ" would be ignored as already
    // looked up.
    FollowUpStack stack;
    stack.PushFollowUp(c.text);
    EXPECT_EQ(Drain(stack), std::vector<std::string>{c.reference}) << c.text;
  }
}

TEST(FollowUpStackTest, LastInFirstOutAndATenthOverwritesTheTop) {
  FollowUpStack stack;
  // The tenth push replaces "*C9", which is therefore missing from the expected order.
  for (int i = 1; i <= 10; ++i) stack.PushFollowUp("*C" + std::to_string(i));
  EXPECT_EQ(Drain(stack), (std::vector<std::string>{"*C10", "*C8", "*C7", "*C6", "*C5", "*C4",
                                                    "*C3", "*C2", "*C1"}));
}

TEST(FollowUpStackTest, ReferencesLookedUpAreNotPushedAgainUntilForgotten) {
  FollowUpStack stack;
  stack.PushFollowUp("*A");
  stack.PushFollowUp("*A");  // still pending: kept twice
  EXPECT_EQ(Drain(stack), (std::vector<std::string>{"*A", "*A"}));
  stack.PushFollowUp("*A");
  // The drain above marked "*A" as looked up, so this push changed nothing.
  EXPECT_TRUE(stack.empty());
  stack.ForgetLookedUp();
  stack.PushFollowUp("*A");
  EXPECT_FALSE(stack.empty());
}

// Only trailing blanks are ignored, so " H" is not taken for "H". "XY9CB)" has its match at 3, the
// least that is rewritten, which leaves nothing before the colon; "ABCB)" has it at 2.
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

TEST(ShowRoutesTest, NotViaIsAPieceOfItsOwnForTheLineBreak) {
  test::RawImage image;
  image.Entry("*W8F@" + EncodeBlockRef(256, 32));
  image.cells[256] = "W9BAD";
  MemoryFileSystem files;
  files.Add("QM170.OVL", image.Bytes());
  IssueState issue;
  issue.DataFilePath = "QM170.OVL";
  // The same bias that EncodeBlockRef was given, or the reference would not decode to cell 256.
  issue.Bias = 32;
  RouteData data{files, issue};
  struct Case {
    int column;         // where the follow-up line starts
    const char* shown;  // what follows the text before it
  } cases[] = {
      {70, "W8F: \r\nNOT via W9BAD       \r\n"},  // "NOT via " no longer fits
      {60, "W8F: NOT via \r\nW9BAD       \r\n"},  // it fits; the route does not
      {0, "W8F: NOT via W9BAD       \r\n"},
  };
  // "W8F: " takes 5 columns and "NOT via " 8. From 70 the piece would end at 83 and moves down
  // whole; from 60 it ends at 73 and stays, and the route with its blanks moves instead.
  for (const Case& c : cases) {
    MemoryOutput output;
    MemoryInput keyboard("");
    Console console(output, keyboard);
    std::string before(static_cast<size_t>(c.column), 'x');
    console.Print(before);
    LookupState state;
    DisplayState display;
    // ShowRoutes does not search; it shows the entry this call leaves in state.
    SearchIndex(data, "*W8F", state);
    TextFileViewer viewer(console, files, "", false);
    ShowRoutes(data, console, viewer, "*W8F", true, state, display);
    EXPECT_EQ(output.text(), before + c.shown) << c.column;
  }
}

}  // namespace
}  // namespace qm
