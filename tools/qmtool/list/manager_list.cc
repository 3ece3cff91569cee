/*
 * Converts between a manager list, whose lines give a call, a manager and a month, and the route
 * list that a data file is built from. Import checks the rows one by one, settles which month the
 * served issue stands for, groups the surviving lines by call, writes them as route list text and
 * then builds that text once as a trial. Export walks a parsed route list and gives each route it
 * can express a month taken from the issue dates. Both directions hold a month as one integer,
 * year * 12 plus 0 to 11, so the distance between two issues is a plain subtraction. Import puts
 * the problems of single lines in Faults and goes on with the rest, while an entry in Refusal
 * means that no list text is handed out.
 */
#include "list/manager_list.h"

#include <algorithm>
#include <array>
#include <set>
#include <sstream>
#include <tuple>

#include "base/text.h"
#include "datafile/layout.h"
#include "list/builder.h"
#include "list/csv_reader.h"

namespace qm::tool {
namespace {

// The position in this array is the month's zero-based part of a Month value, so the order
// matters: DEC is 11.
constexpr std::array<std::string_view, 12> kMonthNames = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Signs, blanks and an empty text give nullopt, so a value that comes back is built from digits
// alone.
std::optional<int> Digits(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), IsDigit)) return std::nullopt;
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

// The name is put in upper case first, so "Dec" and "DEC" both give 11; longer forms such as
// "DECEMBER" give nullopt.
std::optional<int> MonthOfName(std::string_view name) {
  auto found = std::find(kMonthNames.begin(), kMonthNames.end(), UpperCase(name));
  if (found == kMonthNames.end()) return std::nullopt;
  return static_cast<int>(found - kMonthNames.begin());
}

// The month of an issue's date line: "01 DEC 26", "15 DEC 2026" or "DEC 2026"; two-digit years
// are 1970 to 2069.
std::optional<Month> MonthOfDate(std::string_view date) {
  // The words are views into the caller's text, which has to outlive them. Trimming before each
  // pass leaves a non-blank in front, so every pass takes at least one character and the loop
  // ends.
  std::vector<std::string_view> words;
  for (date = Trimmed(date); !date.empty(); date = Trimmed(date)) {
    size_t end = std::min(date.find(' '), date.size());
    words.push_back(date.substr(0, end));
    date.remove_prefix(end);
  }
  // The day is dropped without being looked at, since a Month has no place for it; what remains
  // must be the month's name and the year.
  if (words.size() == 3) words.erase(words.begin());
  if (words.size() != 2) return std::nullopt;
  std::optional<int> month = MonthOfName(words[0]);
  std::optional<int> year = Digits(words[1]);
  if (!month || !year || (words[1].size() != 2 && words[1].size() != 4)) return std::nullopt;
  // Two-digit years from FirstListYear's own last two digits upwards belong to the 1900s, the
  // lower ones to the 2000s: 70 becomes 1970 and 26 becomes 2026. "01 DEC 26" thus gives 2026 * 12
  // + 11 = 24323.
  if (words[1].size() == 2) *year += *year >= FirstListYear % 100 ? 1900 : 2000;
  return *year * 12 + *month;
}

// One usable line of a manager list.
struct ManagerLine {
  std::string Call;
  std::string Manager;
  // Stays 0 until the month text has passed its checks.
  Month From = 0;
  // The line in the manager list, kept so that faults found after sorting and grouping can still
  // point at it.
  int Line = 0;
};

// A first line of several fields that hold no digit names columns: every call and month holds
// one.
bool IsHeader(const CsvRow& row) {
  // A line with a single field is left to the field count check of the data lines, which reports
  // it.
  if (row.Fields.size() < 2) return false;
  bool letters = false;
  for (const std::string& field : row.Fields) {
    if (std::any_of(field.begin(), field.end(), IsDigit)) return false;
    letters = letters || std::any_of(field.begin(), field.end(),
                                     [](char c) { return IsLetter(c) || (c >= 'a' && c <= 'z'); });
  }
  // Without a letter, as in a line of empty fields, the row counts as data and is faulted there.
  return letters;
}

// The column of each of the three fields, from the names a header gives them; a message when
// the header does not name all three.
std::optional<std::string> ColumnsOfHeader(const CsvRow& header, std::array<size_t, 3>& columns) {
  static const std::array<std::set<std::string>, 3> kNames = {{
      {"DXCALL", "CALL", "CALLSIGN", "STATION", "DX", "DXSTATION"},
      {"MANAGER", "MGR", "QSLMANAGER", "QSLMGR", "VIA", "QSLVIA", "QSL", "ROUTE"},
      {"YYYYMM", "MONTH", "DATE", "FROM", "SINCE", "VALIDFROM", "YEARMONTH"},
  }};
  const std::string fix = ": name them DXCALL;MANAGER;YYYY-MM, or leave the header out";
  if (header.Fields.size() != 3) {
    return "the header names " + std::to_string(header.Fields.size()) +
           " columns, and a manager list has three" + fix;
  }
  std::array<bool, 3> named{};
  for (size_t k = 0; k < 3; ++k) {
    // Only the letters of a name are compared, so "Valid from", "VALID_FROM" and "valid-from" all
    // match VALIDFROM, and "YYYY-MM" matches YYYYMM.
    std::string name;
    for (char c : UpperCase(header.Fields[k])) {
      if (IsLetter(c)) name += c;
    }
    size_t which = 0;
    while (which < 3 && !kNames[which].contains(name)) ++which;
    // The test for 3, no match, has to come first, because it keeps named[which] inside its three
    // elements. Three columns that each match a different name cover all three, so no later check
    // for a missing one is needed.
    if (which == 3 || named[which]) {
      return "the header's column " + Quoted(header.Fields[k]) +
             " is none of the station, the manager and the month, or one named twice" + fix;
    }
    named[which] = true;
    columns[which] = k;
  }
  return std::nullopt;
}

// Callsigns have at most 11 characters, so at least one blank follows the key here; a key of 12 or
// more is returned unchanged, not cut.
std::string Padded(const std::string& key) {
  std::string padded = key;
  if (padded.size() < 12) padded.resize(12, ' ');
  return padded;
}

}  // namespace

// Takes exactly four digits, a hyphen and two digits: "2026-12" gives 24323, while "2026-1" or a
// surrounding blank gives nullopt. The year's range is left to InListYears, so that a well-formed
// month outside it gets its own message.
std::optional<Month> ParseMonth(std::string_view text) {
  if (text.size() != 7 || text[4] != '-') return std::nullopt;
  std::optional<int> year = Digits(text.substr(0, 4));
  std::optional<int> month = Digits(text.substr(5, 2));
  if (!year || !month || *month < 1 || *month > 12) return std::nullopt;
  return *year * 12 + *month - 1;
}

std::string MonthText(Month month) {
  std::string year = std::to_string(month / 12);
  std::string number = std::to_string(month % 12 + 1);
  // The min keeps the unsigned subtraction from wrapping when a year has more than four digits.
  // 24323 gives 2026 and 11 + 1, hence "2026-12".
  return std::string(4 - std::min<size_t>(4, year.size()), '0') + year + "-" +
         (number.size() == 1 ? "0" : "") + number;
}

bool InListYears(Month month) {
  // The upper bound is January of the year after the last one and is excluded, so December of
  // LastListYear still counts.
  return month >= FirstListYear * 12 && month < (LastListYear + 1) * 12;
}

// The century is lost here, and MonthOfDate restores it for months within the list years; that is
// why import turns away other months before it writes dates.
std::string IssueDateText(Month month) {
  std::string year = std::to_string(month / 12 % 100);
  return "01 " + std::string(kMonthNames[static_cast<size_t>(month % 12)]) + " " +
         (year.size() == 1 ? "0" : "") + year;
}

ImportedList ImportManagerList(std::string_view text, std::optional<Month> issue_month) {
  ImportedList result;
  auto fault = [&result](int line, const std::string& message) {
    result.Faults.push_back({line, message});
  };
  CsvTable table = ReadCsv(text);
  result.Refusal = table.Refusal;
  result.Faults = table.Faults;
  // Faults are copied before this return, so a refused table still hands over what was found in
  // its lines.
  if (!result.Refusal.empty()) return result;
  std::vector<CsvRow>& rows = table.Rows;
  std::array<size_t, 3> columns = {0, 1, 2};  // where the call, the manager and the month stand
  if (!rows.empty() && IsHeader(rows.front())) {
    result.HasHeader = true;
    if (std::optional<std::string> problem = ColumnsOfHeader(rows.front(), columns))
      fault(rows.front().Line, *problem);
    // The header goes even when its columns were faulted, so it is not reported a second time as a
    // bad data line.
    rows.erase(rows.begin());
  }
  // Lines the reader could not turn into rows are counted in from the table's own faults; the
  // header is already gone and does not count.
  result.LinesRead = static_cast<int>(rows.size() + table.Faults.size());

  // Every line that can be read; exact repeats count once.
  const std::string callsign_rule =
      " is not a callsign (3 to 11 letters, digits and \"/\", with a letter and a digit)";
  std::vector<ManagerLine> lines;
  std::set<std::tuple<std::string, std::string, Month>> seen;
  for (const CsvRow& row : rows) {
    const std::vector<std::string>& fields = row.Fields;
    // This has to come before the columns are used, since their indexes reach up to 2.
    if (fields.size() != 3) {
      fault(row.Line, "a line holds three fields, DXCALL;MANAGER;YYYY-MM, and this one has " +
                          std::to_string(fields.size()) + ": write it as K1ABC;W2XYZ;2026-12");
      continue;
    }
    const std::string& call = fields[columns[0]];
    const std::string& manager = fields[columns[1]];
    const std::string& month_text = fields[columns[2]];
    // Calls are put in upper case before they are checked and compared, so "k1abc" and "K1ABC" are
    // the same station. The messages below quote the text as it was written.
    ManagerLine entry{UpperCase(call), UpperCase(manager), 0, row.Line};
    std::optional<Month> month = ParseMonth(month_text);
    if (!IsCallsign(entry.Call)) {
      fault(row.Line, "the station " + Quoted(call) + callsign_rule + ": write the call alone");
    } else if (!IsCallsign(entry.Manager)) {
      fault(row.Line,
            "the manager " + Quoted(manager) + callsign_rule + ": write the manager's call alone");
    } else if (!month) {
      fault(row.Line, Quoted(month_text) +
                          " is not a month: write the year and the month as YYYY-MM, as in "
                          "2026-12");
    } else if (!InListYears(*month)) {
      fault(row.Line, "the year " + month_text.substr(0, 4) + " lies outside " +
                          std::to_string(FirstListYear) + " to " + std::to_string(LastListYear) +
                          ", the years a data file's two-digit year gives back: correct the "
                          "month");
    } else if (entry.From = *month; !seen.emplace(entry.Call, entry.Manager, entry.From).second) {
      // The condition has just stored the month in the entry and tried to insert call, manager and
      // month. A failed insertion means an exact repeat, which is counted but is no fault; the
      // same call and manager with another month stays a separate route.
      ++result.DuplicatesMerged;
    } else {
      lines.push_back(std::move(entry));
    }
  }

  // Without a given month, the newest month in the list becomes the served issue, so the check for
  // later months below can fail only when the caller named one.
  Month issue = issue_month.value_or(0);
  if (!issue_month) {
    for (const ManagerLine& line : lines) issue = std::max(issue, line.From);
  }
  // Each call's routes, newest first; lines of the same month keep their order.
  std::map<std::string, std::vector<ManagerLine>> calls;
  for (ManagerLine& line : lines) {
    if (line.From > issue) {
      fault(line.Line, "the month " + MonthText(line.From) + " comes after the issue month " +
                           MonthText(issue) + ": correct the month, or give --issue-month " +
                           MonthText(line.From));
    } else if (issue - line.From > ServedIssue) {
      // The distance may be ServedIssue at most, or the issue number would fall below 0. With
      // issue month 2026-12, 2012-10 is 170 months back and becomes issue 0, while 2012-09 is 171
      // back and is faulted.
      fault(line.Line, "the month " + MonthText(line.From) + " lies " +
                           std::to_string(issue - line.From) + " months before the issue month " +
                           MonthText(issue) +
                           ", and the oldest issue, 0, lies 170 months before: correct the "
                           "month, or give an earlier --issue-month");
    } else {
      calls[line.Call].push_back(std::move(line));
    }
  }
  std::map<int, Month> issues;
  // These point into the vectors held by calls, so calls must not be changed or sorted again once
  // its routes have been taken.
  std::vector<const ManagerLine*> used;
  for (auto& [call, routes] : calls) {
    std::stable_sort(routes.begin(), routes.end(),
                     [](const ManagerLine& a, const ManagerLine& b) { return a.From > b.From; });
    // A call such as K1ABC/P or K1ABC0 sorts between K1ABC and K1ABC:, where further routes of
    // K1ABC would have to stand.
    auto next = calls.upper_bound(call);
    // "/" and the digits sort before ":", letters after it, so K1ABCD does not get in the way of
    // K1ABC. Looking at the next key is enough because the map is sorted: if that one is not below
    // K1ABC:, no later one is.
    bool single = next != calls.end() && next->first < call + ":";
    for (const ManagerLine& route : routes) {
      // The routes are sorted newest first, so the one a restricted call keeps is its newest.
      if (&route != &routes.front() && single) {
        fault(route.Line, call + " can hold one route only, since " + next->first +
                              " sorts between " + call +
                              " and its further routes: keep one line of " + call);
        continue;
      }
      used.push_back(&route);
    }
  }
  // Faults come from the reader, the row checks, the month checks and the grouping in turn;
  // sorting by line brings them into the order of the input.
  std::stable_sort(result.Faults.begin(), result.Faults.end(),
                   [](const ListFault& a, const ListFault& b) { return a.Line < b.Line; });
  result.Calls = static_cast<int>(calls.size());
  result.Routes = static_cast<int>(used.size());
  result.LinesUsed = result.Routes;
  result.LinesLeftOut = static_cast<int>(result.Faults.size());
  if (used.empty()) {
    result.Refusal.push_back(
        {0, "no line gives a route: a manager list holds lines such as K1ABC;W2XYZ;2026-12"});
  } else if (used.size() > static_cast<size_t>(IndexRecordCount)) {
    // The list is counted in call order, so the line named here is the first route beyond the
    // limit by call, not necessarily the one furthest down the input. The index is valid because
    // the size is greater than IndexRecordCount.
    result.Refusal.push_back(
        {0, "the list has " + std::to_string(used.size()) + " routes, and a data file holds " +
                std::to_string(IndexRecordCount) + "; line " +
                std::to_string(used[IndexRecordCount]->Line) +
                " is the first that does not fit: split the list, or leave out " +
                std::to_string(used.size() - IndexRecordCount) + " routes"});
  }
  if (!result.Refusal.empty()) return result;

  std::string routes_text;
  for (const ManagerLine* route : used) {
    // One month is one issue. With issue month 2026-12, a route from 2026-10 gets 170 - 2 = 168;
    // the earlier month checks keep the result between 0 and ServedIssue.
    int route_issue = ServedIssue - (issue - route->From);
    issues[route_issue] = route->From;
    // Each route takes exactly one line, in the order of used; the translation of build faults
    // below depends on that. A route of the served issue leaves out the issue number.
    routes_text +=
        Padded(route->Call) + " " +
        (route_issue == ServedIssue ? "" : "issue " + std::to_string(route_issue) + " ") + "via " +
        route->Manager + "\n";
  }
  // The served issue needs its date even when no route falls in it, as can happen when the caller
  // gives the issue month.
  issues[ServedIssue] = issue;
  result.ListText = "# Made by qmtool import: issue " + std::to_string(ServedIssue) + " is " +
                    MonthText(issue) + ", each earlier month an issue further back.\n";
  for (auto it = issues.rbegin(); it != issues.rend(); ++it)
    result.ListText +=
        "date " + std::to_string(it->first) + " = " + IssueDateText(it->second) + "\n";
  result.ListText += "\n" + routes_text;
  // What the checks above cannot foresee of the builder's limits stops the import here, and not
  // only the build of what it wrote.
  // Its faults are told at the lines of the manager list that gave the routes.
  const std::string name = "imported";
  try {
    // The built file is discarded; the call is made for the ListError it may throw.
    BuildDataFile(ParseRouteList(result.ListText, name));
  } catch (const ListError& error) {
    int first_route_line = static_cast<int>(issues.size()) + 3;
    std::istringstream faults(error.what());
    for (std::string fault; std::getline(faults, fault);) {
      int line = 0;
      size_t colon = fault.find(": ");
      // Reading the character after the colon is valid even if the text ends there, as a string
      // gives a null character at its size.
      if (fault.starts_with(name + ":") && IsDigit(fault[name.size() + 1])) {
        size_t index =
            static_cast<size_t>(std::stoi(fault.substr(name.size() + 1)) - first_route_line);
        if (index < used.size()) line = used[index]->Line;
      }
      result.Refusal.push_back(
          {line, "the route list cannot be built: " +
                     (colon == std::string::npos ? fault : fault.substr(colon + 2))});
    }
    // The text is withdrawn along with the refusal, while the counts of lines and routes stay for
    // the report.
    result.ListText.clear();
  }
  return result;
}

ExportedList ExportManagerList(const RouteList& list) {
  ExportedList result;
  // A header that names no current issue is read as serving ServedIssue.
  int current = CurrentIssueOf(list.Header).value_or(ServedIssue);
  std::optional<Month> current_month;
  if (auto date = list.Dates.find(current); date != list.Dates.end())
    current_month = MonthOfDate(date->second);
  auto month_of = [&](int issue) -> std::optional<Month> {
    if (auto date = list.Dates.find(issue); date != list.Dates.end()) {
      if (std::optional<Month> month = MonthOfDate(date->second)) return month;
    }
    // An issue without a readable date of its own is placed by counting one month per issue from
    // the current one: if 170 is 2026-12, an undated 168 becomes 2026-10.
    if (current_month) return *current_month - (current - issue);
    return std::nullopt;
  };
  std::vector<ManagerLine> lines;
  for (const ListedRoute& route : list.Routes) {
    std::string text(TrimTrailingBlanks(route.Text));
    // One leading "*" is taken off before the manager is checked, so the exported line does not
    // show that it was there.
    std::string manager = text.starts_with('*') ? text.substr(1) : text;
    std::optional<Month> month = month_of(route.Issue.value_or(current));
    // The tests run in order and the first that applies is counted, so a route is left out under
    // one reason even when several fit.
    const char* reason = nullptr;
    if (route.Kind == ListedRouteKind::kNotVia) {
      reason = "NOT-via routes";
    } else if (route.Kind == ListedRouteKind::kTextFile) {
      reason = "text files";
    } else if (!IsCallsign(route.Key)) {
      reason = "routes of keys that are no callsign";
    } else if (!IsCallsign(manager)) {
      reason = "routes that name no call";
    } else if (!month) {
      reason = "routes of issues whose date names no month";
    }
    if (reason != nullptr) {
      ++result.NotExportable[reason];
      continue;
    }
    lines.push_back({route.Key, manager, *month, route.Line});
  }
  // This is the order import uses too: by call, then newest first, with routes of the same month
  // staying as the route list has them.
  std::stable_sort(lines.begin(), lines.end(), [](const ManagerLine& a, const ManagerLine& b) {
    return a.Call != b.Call ? a.Call < b.Call : a.From > b.From;
  });
  // No header is written; the fields stand in the order import assumes when there is none.
  for (const ManagerLine& line : lines)
    result.Text += line.Call + ";" + line.Manager + ";" + MonthText(line.From) + "\n";
  result.Written = static_cast<int>(lines.size());
  return result;
}

}  // namespace qm::tool
