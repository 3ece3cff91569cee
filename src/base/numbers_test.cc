/*
 * Runs the rounding and text-to-number functions over tables of inputs and expected results, one
 * table per test. Each loop streams the input into the failure message, so a failing row can be
 * told from its neighbours. In the tables with optional values, `{}` and std::nullopt both mean
 * that the text is refused.
 */
#include "base/numbers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace qm {
namespace {

TEST(RoundHalfEvenTest, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double in, out;
  } cases[] = {{2.5, 2},   {3.5, 4},    {18.5, 18},  {17.5, 18}, {20376.5, 20376},
               {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {0.5, 0},   {-0.5, -0}};
  // EXPECT_EQ takes 0.0 and -0.0 as equal, so the row for -0.5 holds for a zero of either sign.
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(NumericValueTest, ReadsLikeTheListExpects) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"32", 32},       {"  32", 32},   {"3 2", 32},    {"\t3\r\n2", 32}, {"-12", -12},
      {"+7", 7},        {"1.5", 1.5},   {".25", 0.25},  {"1E2", 100},     {"1D2", 100},
      {"2.5e-1", 0.25}, {"1E", 1},      {"12abc", 12},  {"abc", 0},       {"", 0},
      {"-", 0},         {"3.2.1", 3.2}, {"1E+2x", 100}, {"170", 170},     {"  ", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(NumericValue(c.text), c.value) << c.text;
}

TEST(DigitsValueTest, DigitsAloneWithinTheirCount) {
  struct Case {
    const char* text;
    size_t most;
    std::optional<int> value;
  } cases[] = {
      {"2026", 4, 2026},     {"07", 2, 7},
      {"0", 1, 0},           {"", 4, std::nullopt},
      {"12345", 4, {}},      {"12a4", 4, {}},
      {" 12", 4, {}},        {"-1", 4, {}},
      {"+1", 4, {}},         {"999999999", 9, 999999999},
      {"1234567890", 9, {}},
  };
  // Nine digits reach at most 999999999, which fits a 32-bit int; a tenth could pass 2147483647.
  for (const Case& c : cases) EXPECT_EQ(DigitsValue(c.text, c.most), c.value) << c.text;
}

// The digits first in a word of eight bytes, whatever the bytes after them; bytes next to the
// digits in the code table, and those that carry or borrow in the word's arithmetic, are none.
TEST(DigitsValueTest, DigitsInAWordAloneWithinTheirCount) {
  struct Case {
    std::string_view word;
    size_t count;
    std::optional<int> value;
  } cases[] = {
      {"20260315", 8, 20260315},
      {"00000000", 8, 0},
      {"99999999", 8, 99999999},
      {"7>abcdef", 1, 7},
      {"123:\xff\xff\xff\xff", 3, 123},
      {"0427<EOR", 4, 427},
      {"1/345678", 8, {}},
      {"12:45678", 8, {}},
      {"1234567;", 8, {}},
      {"\xff"
       "2345678",
       8,
       {}},
      {"9\xfa", 2, {}},
      {"2026031 ", 8, {}},
      {"  123456", 8, {}},
      {"12345?78", 8, {}},
      {"@1234567", 1, {}},
  };
  for (const Case& c : cases) {
    std::string word(c.word);
    // DigitsValueInWord reads eight bytes whatever the count, so a shorter row such as "9\xfa"
    // gets six NULs behind it; its count of 2 leaves them out of the result.
    word.resize(8, '\0');
    EXPECT_EQ(DigitsValueInWord(word.data(), c.count), c.value) << c.word;
  }
}

}  // namespace
}  // namespace qm
