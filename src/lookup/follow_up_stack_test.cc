/*
 * Checks the stack's order, its limit of nine, its memory of references already taken, and Pop on
 * an empty stack.
 */
#include "lookup/follow_up_stack.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

std::vector<std::string> Drain(FollowUpStack& stack) {
  std::vector<std::string> popped;
  while (std::optional<std::string> reference = stack.Pop()) popped.push_back(*reference);
  // The loop ends on Pop's nullopt, and empty() has to agree with it.
  EXPECT_TRUE(stack.empty());
  return popped;
}

TEST(FollowUpStackTest, LastInFirstOutAndATenthOverwritesTheTop) {
  FollowUpStack stack;
  // "*C9" sits on top when the tenth push comes, so it is the one lost.
  for (int i = 1; i <= 10; ++i) stack.PushFollowUp("*C" + std::to_string(i));
  EXPECT_EQ(Drain(stack), (std::vector<std::string>{"*C10", "*C8", "*C7", "*C6", "*C5", "*C4",
                                                    "*C3", "*C2", "*C1"}));
}

TEST(FollowUpStackTest, ReferencesLookedUpAreNotPushedAgainUntilForgotten) {
  FollowUpStack stack;
  stack.PushFollowUp("*A");
  stack.PushFollowUp("*A");  // still pending: kept twice
  EXPECT_EQ(Drain(stack), (std::vector<std::string>{"*A", "*A"}));
  // Ignored, because the drain has popped "*A" and so marked it as looked up.
  stack.PushFollowUp("*A");
  EXPECT_TRUE(stack.empty());
  stack.ForgetLookedUp();
  stack.PushFollowUp("*A");
  EXPECT_FALSE(stack.empty());
}

TEST(FollowUpStackTest, PopOnAnEmptyStackGivesNothing) {
  FollowUpStack stack;
  EXPECT_EQ(stack.Pop(), std::nullopt);
  stack.PushFollowUp("*A");
  EXPECT_EQ(stack.Pop(), "*A");
  // The failed Pop at the start must not have moved the count, or this order would not come out.
  EXPECT_EQ(stack.Pop(), std::nullopt);
  EXPECT_TRUE(stack.empty());
}

}  // namespace
}  // namespace qm
