/*
 * Converts between lines of call, manager and month and the text of a route list. Months are
 * counted as year * 12 + month from 0, so the distance between two months is also the distance
 * between their issues. Import checks the lines, settles the issue month, groups the routes by
 * call and only then numbers the issues, because a call's newest month always goes into
 * ServedIssue. Export goes the other way, from issue dates to months, and counts the routes it
 * cannot express.
 */
#include "manager_list.h"

#include <algorithm>
#include <array>
#include <set>
#include <tuple>

#include "base/text.h"
#include "datafile/layout.h"

namespace qm::tool {
namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::optional<int> Digits(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), IsDigit)) return std::nullopt;
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

std::optional<int> MonthOfName(std::string_view name) {
  // The position in the table is the month counted from 0, so DEC gives 11; the name matches in
  // either letter case.
  auto found = std::find(kMonthNames.begin(), kMonthNames.end(), UpperCase(name));
  if (found == kMonthNames.end()) return std::nullopt;
  return static_cast<int>(found - kMonthNames.begin());
}

// The month of an issue's date line: "01 DEC 26", "15 DEC 2026" or "DEC 2026"; two-digit years
// are 1970 to 2069.
std::optional<Month> MonthOfDate(std::string_view date) {
  std::vector<std::string_view> words;
  // Trimming before each word makes a run of blanks count as one separator.
  for (date = Trimmed(date); !date.empty(); date = Trimmed(date)) {
    size_t end = std::min(date.find(' '), date.size());
    words.push_back(date.substr(0, end));
    date.remove_prefix(end);
  }
  // The day is dropped unread, since only the month matters here.
  if (words.size() == 3) words.erase(words.begin());
  if (words.size() != 2) return std::nullopt;
  std::optional<int> month = MonthOfName(words[0]);
  std::optional<int> year = Digits(words[1]);
  if (!month || !year || (words[1].size() != 2 && words[1].size() != 4)) return std::nullopt;
  // "26" becomes 2026 and "70" becomes 1970; a year of four digits stays as it is.
  if (words[1].size() == 2) *year += *year >= 70 ? 1900 : 2000;
  return *year * 12 + *month;
}

// One usable line of a manager list.
struct ManagerLine {
  std::string Call;
  std::string Manager;
  Month From = 0;
  int Line = 0;
};

std::string Padded(const std::string& key) {
  std::string padded = key;
  if (padded.size() < 12) padded.resize(12, ' ');
  return padded;
}

}  // namespace

// The fixed length makes leading zeros compulsory, so "2026-1" is refused. "2026-12" gives 2026 *
// 12 + 11 = 24323.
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
  // The year is filled up to four digits, so that ParseMonth can read the text again; the min
  // keeps the unsigned subtraction from wrapping for a longer year.
  return std::string(4 - std::min<size_t>(4, year.size()), '0') + year + "-" +
         (number.size() == 1 ? "0" : "") + number;
}

// Writes the first day of the month, with the century dropped: 2005 becomes "05". `month` must not
// be negative, as its remainder is an index into the names.
std::string IssueDateText(Month month) {
  std::string year = std::to_string(month / 12 % 100);
  return "01 " + std::string(kMonthNames[static_cast<size_t>(month % 12)]) + " " +
         (year.size() == 1 ? "0" : "") + year;
}

ImportedList ImportManagerList(std::string_view text, std::optional<Month> issue_month) {
  ImportedList result;
  auto leave_out = [&result](int line, const std::string& message) {
    result.Faults.push_back({line, "left out: " + message});
  };
  const std::string callsign_rule =
      " is not a callsign (3 to 11 letters, digits and \"/\", with a letter and a digit)";

  // Read every line; keep the first of exact repeats.
  std::vector<ManagerLine> lines;
  std::set<std::tuple<std::string, std::string, Month>> seen;
  int number = 0;
  while (!text.empty()) {
    size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // The last line may lack a newline; the min then stops at the end of the text.
    text.remove_prefix(std::min(end + 1, text.size()));
    // Blank lines are numbered too, so that a fault's line is the one an editor shows, but
    // LinesRead leaves them out.
    ++number;
    // Trimmed leaves a carriage return alone, and with it the month would be eight characters long
    // and be refused.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (Trimmed(line).empty()) continue;
    ++result.LinesRead;
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
      size_t semicolon = line.find(';', start);
      // Without a further semicolon the count is larger than what is left, and substr takes the
      // rest of the line.
      fields.push_back(Trimmed(line.substr(start, semicolon - start)));
      if (semicolon == std::string_view::npos) break;
      start = semicolon + 1;
    }
    if (fields.size() != 3) {
      leave_out(number, "a line holds three fields, DXCALL;MANAGER;YYYY-MM, and this one has " +
                            std::to_string(fields.size()) + ": write it as K1ABC;W2XYZ;2026-12");
      continue;
    }
    ManagerLine entry{UpperCase(fields[0]), UpperCase(fields[1]), 0, number};
    std::optional<Month> month = ParseMonth(fields[2]);
    if (!IsCallsign(entry.Call)) {
      leave_out(number, "the station \"" + std::string(fields[0]) + "\"" + callsign_rule);
    } else if (!IsCallsign(entry.Manager)) {
      leave_out(number, "the manager \"" + std::string(fields[1]) + "\"" + callsign_rule);
    } else if (!month) {
      leave_out(number, "\"" + std::string(fields[2]) +
                            "\" is not a month: write the year and the month as YYYY-MM, as in "
                            "2026-12");
    } else {
      entry.From = *month;
      // The set sees upper-cased, trimmed fields, so "k1abc ; w3abc ; 2026-06" repeats
      // "K1ABC;W3ABC;2026-06".
      if (!seen.emplace(entry.Call, entry.Manager, entry.From).second) {
        ++result.DuplicatesMerged;
      } else {
        lines.push_back(std::move(entry));
      }
    }
  }

  // Without a given month the latest one in the usable lines is the issue month, and then no line
  // can come after it.
  Month issue = issue_month.value_or(0);
  if (!issue_month) {
    for (const ManagerLine& line : lines) issue = std::max(issue, line.From);
  }
  // Each call's routes, newest first; lines of the same month keep their order.
  std::map<std::string, std::vector<ManagerLine>> calls;
  for (ManagerLine& line : lines) {
    if (line.From > issue) {
      leave_out(line.Line, "the month " + MonthText(line.From) + " comes after the issue month " +
                               MonthText(issue) + ": correct the month, or give --issue-month " +
                               MonthText(line.From));
      continue;
    }
    calls[line.Call].push_back(std::move(line));
  }
  std::map<int, Month> issues;
  std::string routes_text;
  for (auto& [call, routes] : calls) {
    std::stable_sort(routes.begin(), routes.end(),
                     [](const ManagerLine& a, const ManagerLine& b) { return a.From > b.From; });
    // A call such as K1ABC/P or K1ABC0 sorts between K1ABC and K1ABC:, where further routes of
    // K1ABC would have to stand.
    auto next = calls.upper_bound(call);
    // In ASCII "/" and the digits sort before ":" and the letters after it. K1ABC/P therefore
    // falls below "K1ABC:" and blocks further routes, while K1ABCD does not.
    bool single = next != calls.end() && next->first < call + ":";
    Month newest = routes.front().From;
    for (const ManagerLine& route : routes) {
      // The first route after sorting is the newest and stays; a second route of the same month is
      // left out like an older one.
      if (&route != &routes.front() && single) {
        leave_out(route.Line, call + " can hold one route only, since " + next->first +
                                  " sorts between " + call + " and its further routes");
        continue;
      }
      // The newest month of a call becomes current however old it is. Older ones count back from
      // the issue month: with 2026-12 as issue 170, 2026-06 lies 6 months back and gives 164.
      int route_issue = route.From == newest ? ServedIssue : ServedIssue - (issue - route.From);
      if (route_issue < 0) {
        leave_out(route.Line, "the month " + MonthText(route.From) + " lies " +
                                  std::to_string(issue - route.From) +
                                  " months before the issue month, and the oldest issue, 0, lies " +
                                  std::to_string(ServedIssue) + " months before");
        continue;
      }
      // This turns the issue number back into its month. For the current issue that is the issue
      // month, not the route's own month.
      issues[route_issue] = issue - (ServedIssue - route_issue);
      routes_text +=
          Padded(call) + " " +
          (route_issue == ServedIssue ? "" : "issue " + std::to_string(route_issue) + " ") +
          "via " + route.Manager + "\n";
      ++result.Routes;
    }
  }
  // The newest route of a call is always kept.
  result.Calls = static_cast<int>(calls.size());
  // Set even if no route was kept, so that the list always dates its current issue.
  issues[ServedIssue] = issue;
  result.LinesUsed = result.Routes;
  result.LinesLeftOut = static_cast<int>(result.Faults.size());
  // The faults come from three passes, over the lines, the months and the calls, so they are put
  // back into line order here.
  std::stable_sort(result.Faults.begin(), result.Faults.end(),
                   [](const ListFault& a, const ListFault& b) { return a.Line < b.Line; });

  result.ListText = "# Made by qmtool import: issue " + std::to_string(ServedIssue) + " is " +
                    MonthText(issue) + ", each earlier month an issue further back.\n";
  // Walked backwards to write the newest issue first.
  for (auto it = issues.rbegin(); it != issues.rend(); ++it)
    result.ListText +=
        "date " + std::to_string(it->first) + " = " + IssueDateText(it->second) + "\n";
  result.ListText += "\n" + routes_text;
  return result;
}

ExportedList ExportManagerList(const RouteList& list) {
  ExportedList result;
  int current = CurrentIssueOf(list.Header).value_or(ServedIssue);
  std::optional<Month> current_month;
  if (auto date = list.Dates.find(current); date != list.Dates.end())
    current_month = MonthOfDate(date->second);
  // An issue's own date decides. If it names no month, the month is counted from the current
  // issue's: with issue 170 in 2026-12, issue 150 lies 20 months back, in 2025-04. If neither date
  // helps, there is no month.
  auto month_of = [&](int issue) -> std::optional<Month> {
    if (auto date = list.Dates.find(issue); date != list.Dates.end()) {
      if (std::optional<Month> month = MonthOfDate(date->second)) return month;
    }
    if (current_month) return *current_month - (current - issue);
    return std::nullopt;
  };
  std::vector<ManagerLine> lines;
  for (const ListedRoute& route : list.Routes) {
    std::string text(TrimTrailingBlanks(route.Text));
    // The star marks a reference; without it the rest can be a plain call, so "*W3ABC" is exported
    // as W3ABC.
    std::string manager = text.starts_with('*') ? text.substr(1) : text;
    std::optional<Month> month = month_of(route.Issue.value_or(current));
    // A route is counted under the first reason that fits, so the order of the tests decides the
    // counts: a text file under HELP counts as a text file, not as a key that is no callsign.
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
  // Sorted by call, then newest month first. Routes equal in both keep the order of the list,
  // which import keeps as well.
  std::stable_sort(lines.begin(), lines.end(), [](const ManagerLine& a, const ManagerLine& b) {
    return a.Call != b.Call ? a.Call < b.Call : a.From > b.From;
  });
  for (const ManagerLine& line : lines)
    result.Text += line.Call + ";" + line.Manager + ";" + MonthText(line.From) + "\n";
  result.Written = static_cast<int>(lines.size());
  return result;
}

}  // namespace qm::tool
