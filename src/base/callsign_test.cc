/*
 * Tables of calls pin down the accepted form at its length limits and slash rules, and the choice
 * of the home call.
 */
#include "base/callsign.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(CallsignTest, WhatCountsAsACallsign) {
  for (const char* call : {"K1ABC", "VP2E/W1ABC", "9M2TZ", "DL/K1A/P", "3D2"})
    EXPECT_TRUE(IsCallsign(call)) << call;
  // "K1" is one character too short and "K1ABCDEFGHIJ", with 12, one too long.
  for (const char* text : {"K1", "KABC", "12345", "K1ABC/", "/K1ABC", "K1//A", "k1abc", "*K1ABC",
                           "K1ABCDEFGHIJ", "K1 A"})
    EXPECT_FALSE(IsCallsign(text)) << text;
}

TEST(CallsignTest, HomeCallIsTheLongestPart) {
  struct Case {
    const char* call;
    const char* home;
  } cases[] = {{"K1ABC", "K1ABC"},      {"K1ABC/P", "K1ABC"},
               {"VP2E/K1ABC", "K1ABC"}, {"3D2/PY0DUM", "PY0DUM"},
               {"K1ABC/QRP", "K1ABC"},  {"DL/K1A/P", "K1A"},
               {"AB/CD", "AB"},         {"", ""}};
  // "AB/CD" checks that the first of two equal parts wins.
  for (const Case& c : cases) EXPECT_EQ(HomeCallOf(c.call), c.home) << c.call;
}

}  // namespace
}  // namespace qm
