#ifndef QM170_TOOLS_QMTOOL_COMMON_ISSUE_DATE_H_
#define QM170_TOOLS_QMTOOL_COMMON_ISSUE_DATE_H_

// The date of an issue as its DateCell writes it, "15 DEC 26": the day, the month's name in
// three letters and the year in two digits.

#include <optional>
#include <string_view>

namespace qm::tool {

// A day as the number YYYYMMDD, so that days compare as numbers.
using Day = int;

// Day `day` of `month` (1 to 12) of `year`; nullopt when that month has no such day.
std::optional<Day> CalendarDay(int year, int month, int day);

// "JAN" to "DEC" for `month` 1 to 12, as a DateCell names it.
std::string_view MonthName(int month);

// The years a two-digit year stands for: 70 to 99 are 1970 to 1999, 00 to 69 are 2000 to 2069.
inline constexpr int kFirstTwoDigitYear = 1970;
inline constexpr int kLastTwoDigitYear = kFirstTwoDigitYear + 99;

// What a DateCell's text names. Route lists write it also with the year in four digits, and
// without the day ("DEC 2026").
struct IssueDateParts {
  int Year = 0;
  int Month = 0;           // 1 to 12
  std::optional<int> Day;  // nullopt: the text names no day, or one the month does not have
  bool TwoDigitYear = false;
};

// The words of `text` between blanks: a day, a month's name (in any letter case) and a year of
// two or four digits; the day may be missing, and a first word that is no day leaves Day
// empty. nullopt when the text names no month of a year.
std::optional<IssueDateParts> ParseIssueDate(std::string_view text);

// The day of a DateCell in the form "15 DEC 26" alone; nullopt for any other text.
std::optional<Day> DayOfDateCell(std::string_view cell);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_COMMON_ISSUE_DATE_H_
