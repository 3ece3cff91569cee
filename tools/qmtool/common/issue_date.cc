/*
 * Reads an issue's date from text and turns calendar days into comparable numbers. ParseIssueDate
 * takes the year and month from the last two words, since the day in front may be missing, and
 * DayOfDateCell then narrows its result to full dates with a two-digit year. Both rely on
 * CalendarDay to decide whether a day exists.
 */
#include "common/issue_date.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "base/text.h"

namespace qm::tool {
namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// A day of more digits than a year has is no day.
constexpr size_t kMostDayDigits = 4;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

std::optional<Day> CalendarDay(int year, int month, int day) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return std::nullopt;
  // The condition adds 1 for February of a leap year: 29 days in 2000 and 2024, 28 in 1900.
  int days = kDays[static_cast<size_t>(month - 1)] + (month == 2 && IsLeapYear(year));
  if (day > days) return std::nullopt;
  return year * 10000 + month * 100 + day;
}

// A month outside 1 to 12 makes at() throw std::out_of_range; 0 wraps round to a huge index.
std::string_view MonthName(int month) { return kMonthNames.at(static_cast<size_t>(month - 1)); }

std::optional<IssueDateParts> ParseIssueDate(std::string_view text) {
  std::vector<std::string_view> words = Words(text);
  if (words.size() != 2 && words.size() != 3) return std::nullopt;
  std::string_view year_word = words.back();
  std::string month_name = UpperCase(words[words.size() - 2]);
  auto month = std::find(kMonthNames.begin(), kMonthNames.end(), month_name);
  std::optional<int> year = DigitsValue(year_word, 4);
  if (month == kMonthNames.end() || !year || (year_word.size() != 2 && year_word.size() != 4))
    return std::nullopt;
  IssueDateParts parts;
  parts.TwoDigitYear = year_word.size() == 2;
  parts.Year = *year;
  if (parts.TwoDigitYear) {
    int century = kFirstTwoDigitYear - kFirstTwoDigitYear % 100;
    // The century is 1970 - 70 = 1900, so 70 gives 1970, while 69 is below the pivot and gives
    // 2069.
    parts.Year += *year >= kFirstTwoDigitYear % 100 ? century : century + 100;
  }
  parts.Month = static_cast<int>(month - kMonthNames.begin()) + 1;
  if (words.size() == 3) {
    // This needs the full year settled above, because whether 29 FEB exists depends on it.
    if (std::optional<int> day = DigitsValue(words.front(), kMostDayDigits);
        day && CalendarDay(parts.Year, parts.Month, *day)) {
      parts.Day = *day;
    }
  }
  return parts;
}

std::optional<Day> DayOfDateCell(std::string_view cell) {
  std::optional<IssueDateParts> date = ParseIssueDate(cell);
  if (!date || !date->Day || !date->TwoDigitYear) return std::nullopt;
  return CalendarDay(date->Year, date->Month, *date->Day);
}

}  // namespace qm::tool
