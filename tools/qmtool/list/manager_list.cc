/*
 * Turns lines of call, manager and month into route-list text, and a route list back into such
 * lines. Months are plain integers, so an issue number follows from the difference of two months.
 * Import works in stages: rows are checked, the issue month is settled, the lines are grouped by
 * call in a sorted map, and the text is written and given to the builder as a trial. Export goes
 * the other way, from a route's issue through the date lines to a month. A refusal leaves no list
 * text.
 */
#include "list/manager_list.h"

#include <algorithm>
#include <array>
#include <set>
#include <tuple>
#include <utility>

#include "base/numbers.h"
#include "base/text.h"
#include "common/issue_date.h"
#include "common/plural.h"
#include "datafile/layout.h"
#include "list/banner_entries.h"
#include "list/builder.h"
#include "list/csv_reader.h"
#include "list/route_list.h"
#include "lookup/rewrite.h"
#include "lookup/route.h"

namespace qm::tool {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }

// The month of an issue's date line: "01 DEC 26", "15 DEC 2026" or "DEC 2026".
std::optional<Month> MonthOfDate(std::string_view date) {
  std::optional<IssueDateParts> parts = ParseIssueDate(date);
  if (!parts) return std::nullopt;
  return parts->Year * 12 + parts->Month - 1;
}

// One usable line of a manager list.
struct ManagerLine {
  std::string Call;
  std::string Manager;
  Month From = 0;
  int Line = 0;
};

// A first line of several fields that hold no digit names columns: every call and month holds
// one.
bool IsHeader(const CsvRow& row) {
  // A lone field is left to be reported as a bad line, so a file that starts with stray text is
  // not taken to have a header.
  if (row.Fields.size() < 2) return false;
  bool letters = false;
  for (const std::string& field : row.Fields) {
    if (std::any_of(field.begin(), field.end(), IsDigit)) return false;
    letters = letters || std::any_of(field.begin(), field.end(),
                                     [](char c) { return IsLetter(c) || (c >= 'a' && c <= 'z'); });
  }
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
    // Only letters survive, after upper-casing, so "YYYY-MM" is looked up as YYYYMM and "QSL
    // Manager" as QSLMANAGER.
    std::string name;
    for (char c : UpperCase(header.Fields[k])) {
      if (IsLetter(c)) name += c;
    }
    size_t which = 0;
    while (which < 3 && !kNames[which].contains(name)) ++which;
    // No name stands in two sets, and a field named twice is turned down, so three accepted
    // columns cover all three fields. `which` is 3 when no set fits.
    if (which == 3 || named[which]) {
      return "the header's column " + Quoted(header.Fields[k]) +
             " is none of the station, the manager and the month, or one named twice" + fix;
    }
    named[which] = true;
    columns[which] = k;
  }
  return std::nullopt;
}

// The route as the lookup layer reads it from the file that the list builds, so that export
// means by a route what every reader means by it.
Route RouteOf(const ListedRoute& listed) {
  Route route;
  route.Kind = listed.Kind == ListedRouteKind::kNotVia     ? RouteKind::kNotVia
               : listed.Kind == ListedRouteKind::kTextFile ? RouteKind::kTextFile
                                                           : RouteKind::kViaText;
  route.Key = listed.Key;
  route.StoredText = listed.Text;
  InterpretRoute(route);
  return route;
}

}  // namespace

std::optional<Month> ParseMonth(std::string_view text) {
  // The exact length keeps both substr calls inside the text and rules out "2026-1". Years 0000 to
  // 9999 pass here; InListYears narrows them.
  if (text.size() != 7 || text[4] != '-') return std::nullopt;
  std::optional<int> year = DigitsValue(text.substr(0, 4));
  std::optional<int> month = DigitsValue(text.substr(5, 2));
  if (!year || !month || *month < 1 || *month > 12) return std::nullopt;
  return *year * 12 + *month - 1;
}

std::string MonthText(Month month) {
  std::string year = std::to_string(month / 12);
  std::string number = std::to_string(month % 12 + 1);
  // std::min keeps the unsigned subtraction from wrapping for a year of more than four digits.
  // Year 999 gets one zero: "0999".
  return std::string(4 - std::min<size_t>(4, year.size()), '0') + year + "-" +
         (number.size() == 1 ? "0" : "") + number;
}

bool InListYears(Month month) {
  return month >= FirstListYear * 12 && month < (LastListYear + 1) * 12;
}

std::string IssueDateText(Month month) {
  std::string year = std::to_string(month / 12 % 100);
  return "01 " + std::string(MonthName(month % 12 + 1)) + " " + (year.size() == 1 ? "0" : "") +
         year;
}

ImportedList ImportManagerList(std::string_view text, std::optional<Month> issue_month,
                               std::string_view header_lines) {
  ImportedList result;
  auto fault = [&result](int line, std::string message) {
    result.Faults.Add(line, std::move(message));
  };
  std::array<size_t, 3> columns = {0, 1, 2};  // where the call, the manager and the month stand
  bool first_row = true;

  // Every line that can be read; exact repeats count once.
  const std::string callsign_rule =
      " is not a callsign (3 to 11 letters, digits and \"/\", with a letter and a digit)";
  std::vector<ManagerLine> lines;
  // The month is part of the tuple, so the same two calls in another month are a route of their
  // own.
  std::set<std::tuple<std::string, std::string, Month>> seen;
  CsvTable table = ReadCsv(text, [&](const CsvRow& row) {
    // The exchange has to come first: it clears the flag even when the row is no header, so that a
    // later row without digits is judged as an ordinary line.
    if (std::exchange(first_row, false) && IsHeader(row)) {
      result.HasHeader = true;
      if (std::optional<std::string> problem = ColumnsOfHeader(row, columns))
        fault(row.Line, *problem);
      return;
    }
    ++result.LinesRead;
    const std::vector<std::string>& fields = row.Fields;
    if (fields.size() != 3) {
      fault(row.Line, "a line holds three fields, DXCALL;MANAGER;YYYY-MM, and this one has " +
                          std::to_string(fields.size()) + ": write it as K1ABC;W2XYZ;2026-12");
      return;
    }
    const std::string& call = fields[columns[0]];
    const std::string& manager = fields[columns[1]];
    const std::string& month_text = fields[columns[2]];
    ManagerLine entry{UpperCase(call), UpperCase(manager), 0, row.Line};
    std::optional<Month> month = ParseMonth(month_text);
    // The chain stops at the first problem, so a row adds at most one fault here however many of
    // its fields are wrong.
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
      // The condition sets From before it builds the tuple, which would otherwise hold month 0. On
      // a repeat the earlier line keeps its place and number, and no fault is added.
      ++result.DuplicatesMerged;
    } else {
      lines.push_back(std::move(entry));
    }
  });
  result.Refusal = table.Refusal;
  if (!result.Refusal.Empty()) return result;
  result.Faults.Add(table.Faults);
  // Lines the reader itself faulted are added here, since the callback counts only the rows it was
  // handed.
  result.LinesRead += static_cast<int>(table.Faults.Count());

  // By default this becomes the newest month, so a line can lie after it only when the caller gave
  // one. With no usable line it stays 0, and the empty `used` brings the refusal.
  Month issue = issue_month.value_or(0);
  if (!issue_month) {
    for (const ManagerLine& line : lines) issue = std::max(issue, line.From);
  }
  // Each call's routes, newest first; lines of the same month keep their order.
  std::map<std::string, std::vector<ManagerLine>> calls;
  for (ManagerLine& line : lines) {
    // Issues run from 0 to 170. With the issue month 2026-12, a line of 2012-10 lies 170 months
    // back and becomes issue 0; 2012-09 is one month too old.
    if (line.From > issue) {
      fault(line.Line, "the month " + MonthText(line.From) + " comes after the issue month " +
                           MonthText(issue) + ": correct the month, or give --issue-month " +
                           MonthText(line.From));
    } else if (issue - line.From > ServedIssue) {
      fault(line.Line, "the month " + MonthText(line.From) + " lies " +
                           std::to_string(issue - line.From) + " months before the issue month " +
                           MonthText(issue) +
                           ", and the oldest issue, 0, lies 170 months before: correct the "
                           "month, or leave the line out");
    } else {
      calls[line.Call].push_back(std::move(line));
    }
  }
  std::map<int, Month> issues;
  std::vector<const ManagerLine*> used;
  for (auto& [call, routes] : calls) {
    // Sorting is finished before any address is taken, because `used` keeps pointers into these
    // vectors until the end.
    std::stable_sort(routes.begin(), routes.end(),
                     [](const ManagerLine& a, const ManagerLine& b) { return a.From > b.From; });
    // A call such as K1ABC/P or K1ABC0 sorts between K1ABC and K1ABC:, where further routes of
    // K1ABC would have to stand.
    auto next = calls.upper_bound(call);
    // In ASCII "/" and the digits come before ":" and the letters after it. So K1ABC/P limits
    // K1ABC to its newest route, whereas K1ABCD does not. The next call is the smallest that
    // follows, so looking at it alone is enough.
    bool single = next != calls.end() && next->first < call + ":";
    for (const ManagerLine& route : routes) {
      if (&route != &routes.front() && single) {
        fault(route.Line, call + " can hold one route only, since " + next->first +
                              " sorts between " + call +
                              " and its further routes: keep one line of " + call);
        continue;
      }
      used.push_back(&route);
    }
  }
  result.Calls = static_cast<int>(calls.size());
  result.Routes = static_cast<int>(used.size());
  result.LinesUsed = result.Routes;
  result.LinesLeftOut = static_cast<int>(result.Faults.Count());
  if (used.empty()) {
    result.Refusal.Add(
        0, "no line gives a route: a manager list holds lines such as K1ABC;W2XYZ;2026-12");
  } else if (size_t room = IndexRecordCount - kBannerKeys.size(); used.size() > room) {
    // used[room] exists because there are more routes than room. With room for 20356, a list of
    // 20360 is 4 too long and used[20356] is the first left over.
    result.Refusal.Add(0, "the list has " + std::to_string(used.size()) +
                              " routes, and a data file holds " + std::to_string(room) +
                              " beside the HELP, KIP and DOR entries; line " +
                              std::to_string(used[room]->Line) +
                              " is the first that does not fit: split the list, or leave out " +
                              Counted(used.size() - room, "route", "routes"));
  }
  if (!result.Refusal.Empty()) return result;

  // The date lines precede the routes in the list, yet the issues that need one are known only
  // after this loop, so the routes gather separately.
  std::string routes_text;
  for (const ManagerLine* route : used) {
    result.Used.push_back({route->Call, route->Manager, route->From, route->Line});
    // With the issue month 2026-12, a route of 2026-06 lies 6 months back and gets issue 170 − 6 =
    // 164.
    int route_issue = ServedIssue - (issue - route->From);
    issues[route_issue] = route->From;
    routes_text += RouteLine(route->Call,
                             route_issue == ServedIssue ? std::nullopt : std::optional(route_issue),
                             ListedRouteKind::kVia, route->Manager) +
                   "\n";
  }
  // Set even when no route has that month, as happens with an issue month later than every line.
  issues[ServedIssue] = issue;
  result.ListText = std::string(header_lines) + (header_lines.empty() ? "" : "\n") +
                    "# Made by qmtool import: issue " + std::to_string(ServedIssue) + " is " +
                    MonthText(issue) + ", each earlier month an issue further back.\n";
  for (auto it = issues.rbegin(); it != issues.rend(); ++it)
    result.ListText +=
        "date " + std::to_string(it->first) + " = " + IssueDateText(it->second) + "\n";
  result.ListText +=
      "\n" + routes_text +
      "\n# What qm170's banner offers: import -o writes the text files beside the list.\n";
  for (std::string_view key : kBannerKeys)
    result.ListText += BannerEntryLine(std::string(key)) + "\n";
  // What the checks above cannot foresee of the builder's limits stops the import here, and not
  // only the build of what it wrote.
  // Its faults are told at the lines of the manager list that gave the routes, those of the
  // header and the dates at none.
  RouteList list = ParseRouteList(result.ListText, "imported");
  list.HeaderLines = {};
  // The routes come back in the order written, those of `used` first and the banner entries after
  // them, so position k leads to the manager line. A route written ahead of them would shift every
  // number.
  for (size_t k = 0; k < list.Routes.size(); ++k)
    list.Routes[k].Line = k < used.size() ? used[k]->Line : 0;
  try {
    // The built file is thrown away; the call is made for the ListError it may throw.
    BuildDataFile(list);
  } catch (const ListError& error) {
    result.Refusal.Add(error.Faults().Prefixed("the route list cannot be built: "));
    // The counts and `Used` keep their values, so it is ListText and Refusal that tell of the
    // failure.
    result.ListText.clear();
  }
  return result;
}

std::string NotExportableWords(NotExportableReason reason, int count) {
  auto words = [count](std::string_view one, std::string_view many) {
    return Counted(static_cast<size_t>(count), one, many);
  };
  switch (reason) {
    case NotExportableReason::kNotVia:
      return words("NOT-via route", "NOT-via routes");
    case NotExportableReason::kTextFile:
      return words("text file", "text files");
    case NotExportableReason::kKeyNoCallsign:
      return words("route of a key that is no callsign", "routes of keys that are no callsign");
    case NotExportableReason::kNamesNoCall:
      return words("route that names no call", "routes that name no call");
    case NotExportableReason::kDateNamesNoMonth:
      return words("route of an issue whose date names no month",
                   "routes of issues whose date names no month");
  }
  return {};
}

ExportedList ExportManagerList(const RouteList& list) {
  ExportedList result;
  int current = CurrentIssueOf(list.Header).value_or(ServedIssue);
  std::optional<Month> current_month;
  if (auto date = list.Dates.find(current); date != list.Dates.end())
    current_month = MonthOfDate(date->second);
  // The issue's own date line wins. When it is absent or names no month, the month is counted back
  // from the current issue's: with issue 170 dated DEC 26, issue 150 lies 20 months earlier, in
  // 2025-04.
  auto month_of = [&](int issue) -> std::optional<Month> {
    if (auto date = list.Dates.find(issue); date != list.Dates.end()) {
      if (std::optional<Month> month = MonthOfDate(date->second)) return month;
    }
    if (current_month) return *current_month - (current - issue);
    return std::nullopt;
  };
  std::vector<ManagerLine> lines;
  for (const ListedRoute& listed : list.Routes) {
    Route route = RouteOf(listed);
    std::optional<Month> month = month_of(listed.Issue.value_or(current));
    std::optional<NotExportableReason> reason;
    // The first reason that holds is the one counted, so no route counts twice. A "*" key whose
    // text is an address, for instance, counts by its key.
    if (route.Meaning == RouteMeaning::kNotVia) {
      reason = NotExportableReason::kNotVia;
    } else if (route.Meaning == RouteMeaning::kTextFile) {
      reason = NotExportableReason::kTextFile;
    } else if (!IsCallsign(listed.Key)) {
      reason = NotExportableReason::kKeyNoCallsign;
    } else if (route.Meaning != RouteMeaning::kVia || !IsCallsign(route.Call)) {
      reason = NotExportableReason::kNamesNoCall;
    } else if (!month) {
      reason = NotExportableReason::kDateNamesNoMonth;
    }
    if (reason) {
      ++result.NotExportable[*reason];
      continue;
    }
    // The manager comes from the interpreted route and not from the listed text, so "*W3ABC" is
    // written as W3ABC.
    lines.push_back({listed.Key, route.Call, *month, listed.Line});
  }
  // Being stable, the sort leaves routes of one call and month in their listed order, so two
  // managers of the same month do not change places on a round trip.
  std::stable_sort(lines.begin(), lines.end(), [](const ManagerLine& a, const ManagerLine& b) {
    return a.Call != b.Call ? a.Call < b.Call : a.From > b.From;
  });
  for (const ManagerLine& line : lines)
    result.Text += line.Call + ";" + line.Manager + ";" + MonthText(line.From) + "\n";
  result.Written = static_cast<int>(lines.size());
  return result;
}

}  // namespace qm::tool
