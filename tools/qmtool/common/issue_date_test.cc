/*
 * Runs tables of date texts through the strict DayOfDateCell and the looser ParseIssueDate, then
 * checks the calendar and month names they rest on. Many texts differ from an accepted one in a
 * single respect, so a failure points to the rule that changed.
 */
#include "common/issue_date.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace qm::tool {
namespace {

TEST(IssueDateTest, DateCellsInTheirOwnForm) {
  // Leading zeros are accepted up to four digits in all, so "0015" is day 15 and "00015" is
  // refused. "29 FEB 00" is a day because 00 means 2000, a leap year. "DEC 26" parses as a month
  // and year but has no day, so it is no DateCell.
  const std::vector<std::pair<const char*, std::optional<Day>>> cases = {
      {"15 DEC 26", 20261215},     {"01 JAN 70", 19700101},       {"31 DEC 69", 20691231},
      {" 5 FEB 26", 20260205},     {"15 dec 26", 20261215},       {"29 FEB 24", 20240229},
      {"15 DEC 26 ", 20261215},    {"0015 DEC 26", 20261215},     {"29 FEB 00", 20000229},
      {"29 FEB 25", std::nullopt}, {"30 FEB 26", std::nullopt},   {"00 MAR 26", std::nullopt},
      {"15 XYZ 26", std::nullopt}, {"15 DEC 2026", std::nullopt}, {"", std::nullopt},
      {"DEC 15 26", std::nullopt}, {"15-DEC-26", std::nullopt},   {"DEC 26", std::nullopt},
      {"15 DEC 6", std::nullopt},  {"15 DEC 26 X", std::nullopt}, {"15\tDEC 26", std::nullopt},
      {"x5 DEC 26", std::nullopt}, {"15 DEC 2x", std::nullopt},   {"00015 DEC 26", std::nullopt},
  };
  for (const auto& [cell, day] : cases) EXPECT_EQ(DayOfDateCell(cell), day) << cell;
}

// Route lists write the date lines of their issues in more forms than the DateCell's own.
TEST(IssueDateTest, DatesOfRouteLists) {
  struct Case {
    const char* text;
    std::optional<std::tuple<int, int, std::optional<int>, bool>> parts;  // year, month, day
  };
  // The years 70 and 69 stand on either side of the change of century. "31 FEB 26" and "ABC MAR
  // 26" lose only their day. "1 2 DEC 26" fails for having four words, while "1 \tDEC 26" has
  // three but its month word begins with a tab.
  const std::vector<Case> cases = {
      {"15 DEC 26", {{2026, 12, 15, true}}},
      {"01 JAN 70", {{1970, 1, 1, true}}},
      {"31 DEC 69", {{2069, 12, 31, true}}},
      {"15 DEC 2026", {{2026, 12, 15, false}}},
      {"DEC 2026", {{2026, 12, std::nullopt, false}}},
      {"dec 99", {{1999, 12, std::nullopt, true}}},
      {"  JUN   1905  ", {{1905, 6, std::nullopt, false}}},
      {"31 FEB 26", {{2026, 2, std::nullopt, true}}},
      {"ABC MAR 26", {{2026, 3, std::nullopt, true}}},
      {"15 DEC 206", std::nullopt},
      {"15 DEC 20266", std::nullopt},
      {"DEC", std::nullopt},
      {"15 DECEMBER 26", std::nullopt},
      {"no month", std::nullopt},
      {"1 2 DEC 26", std::nullopt},
      {"1 \tDEC 26", std::nullopt},
      {"2026-12", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<IssueDateParts> parts = ParseIssueDate(c.text);
    // Stops the test on a mismatch, so past the next line both sides hold a value and can be
    // dereferenced.
    ASSERT_EQ(parts.has_value(), c.parts.has_value()) << c.text;
    if (!parts) continue;
    EXPECT_EQ(std::tuple(parts->Year, parts->Month, parts->Day, parts->TwoDigitYear), *c.parts)
        << c.text;
  }
}

TEST(IssueDateTest, CalendarDaysAndMonthNames) {
  EXPECT_EQ(CalendarDay(2024, 2, 29), 20240229);
  // 1900 divides by 100 but not by 400, so it is no leap year; 2000 divides by 400 and is one.
  EXPECT_EQ(CalendarDay(1900, 2, 29), std::nullopt);
  EXPECT_EQ(CalendarDay(2000, 2, 29), 20000229);
  EXPECT_EQ(CalendarDay(2026, 13, 1), std::nullopt);
  EXPECT_EQ(CalendarDay(2026, 4, 31), std::nullopt);
  EXPECT_EQ(MonthName(1), "JAN");
  EXPECT_EQ(MonthName(12), "DEC");
  for (int month = 1; month <= 12; ++month) {
    std::string cell = "01 " + std::string(MonthName(month)) + " 26";
    // Month 1 gives 20260001 + 100 = 20260101. This ties MonthName to the parser, which must read
    // back each name it gives.
    EXPECT_EQ(DayOfDateCell(cell), 20260001 + month * 100) << cell;
  }
}

}  // namespace
}  // namespace qm::tool
