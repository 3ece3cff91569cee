#include "list/next_issue.h"

#include <algorithm>
#include <list>
#include <map>
#include <set>

#include "base/text.h"
#include "common/issue_date.h"
#include "common/plural.h"
#include "common/tool_error.h"
#include "datafile/layout.h"
#include "list/banner_entries.h"
#include "list/builder.h"
#include "list/route_list.h"
#include "lookup/rewrite.h"
#include "lookup/route.h"

namespace qm::tool {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One line of the next issue, with where it comes from, so that a fault of the list built from
// it is told where it can be mended.
struct Slot {
  explicit Slot(std::string text, int last_line = 0) : Text(std::move(text)), LastLine(last_line) {}

  std::string Text;
  int LastLine = 0;    // its line in the last list; 0 for a line the reports or import added
  int ReportLine = 0;  // the report that gave it
  bool Removed = false;
  // A route line: its key, issue in the next issue, the month reports are compared with, and
  // the call it sends the card via when it names one.
  bool IsRoute = false;
  std::string Key;
  int Issue = ServedIssue;
  Month From = 0;
  std::string Manager;
  bool Added = false;  // by a report of this run
};

using Slots = std::list<Slot>;
using SlotRef = Slots::iterator;

// The end of the key at the start of a route line, and of the blanks after it.
size_t AfterKey(std::string_view line) {
  size_t at = 0;
  while (at < line.size() && IsSpace(line[at])) ++at;
  if (at < line.size() && line[at] == '"') {
    for (++at; at < line.size() && line[at] != '"'; ++at) {
      if (line[at] == '\\') ++at;
    }
    ++at;
  } else {
    while (at < line.size() && !IsSpace(line[at])) ++at;
  }
  while (at < line.size() && IsSpace(line[at])) ++at;
  return std::min(at, line.size());
}

// Where the number of `word N` starts at `at`, or npos when the word does not stand there.
size_t NumberAfterWord(std::string_view line, size_t at, std::string_view word) {
  if (line.substr(at, word.size()) != word) return std::string_view::npos;
  size_t number = at + word.size();
  if (number >= line.size() || !IsSpace(line[number])) return std::string_view::npos;
  while (number < line.size() && IsSpace(line[number])) ++number;
  return number;
}

std::string WithNumberAt(std::string_view line, size_t at, int number) {
  size_t end = at;
  while (end < line.size() && IsDigit(line[end])) ++end;
  return std::string(line.substr(0, at)) + std::to_string(number) + std::string(line.substr(end));
}

// A route line as written, of issue `issue`: its "issue N" renumbered, or put after the key.
std::string RouteLineOfIssue(std::string_view line, int issue) {
  size_t key_end = AfterKey(line);
  size_t number = NumberAfterWord(line, key_end, "issue");
  if (number != std::string_view::npos) return WithNumberAt(line, number, issue);
  return std::string(line.substr(0, key_end)) + "issue " + std::to_string(issue) + " " +
         std::string(line.substr(key_end));
}

// A date line as written, of issue `issue`.
std::string DateLineOfIssue(std::string_view line, int issue) {
  size_t at = 0;
  while (at < line.size() && IsSpace(line[at])) ++at;
  return WithNumberAt(line, NumberAfterWord(line, at, "date"), issue);
}

// The call a route sends the card via, as every reader of the file means it; empty for any
// other route.
std::string ManagerOf(const ListedRoute& listed) {
  if (listed.Kind != ListedRouteKind::kVia) return {};
  Route route;
  route.Kind = RouteKind::kViaText;
  route.Key = listed.Key;
  route.StoredText = listed.Text;
  InterpretRoute(route);
  return route.Meaning == RouteMeaning::kVia ? std::string(TrimTrailingBlanks(route.Call))
                                             : std::string();
}

// The next issue as it is put together: the lines, the route lines of each key in the order
// they stand, and the date line of each issue.
class NextIssueMaker {
 public:
  NextIssueMaker(const RouteList& last, Month last_month, Month issue_month, NextIssue& result)
      : last_(last),
        last_month_(last_month),
        month_(issue_month),
        shift_(issue_month - last_month),
        result_(result) {}

  void TakeLast(std::string_view text, std::optional<std::string_view> header_lines) {
    std::map<int, const ListedRoute*> routes;
    for (const ListedRoute& route : last_.Routes) routes[route.Line] = &route;
    std::map<int, int> dates;
    for (const auto& [issue, line] : last_.DateLines) dates[line] = issue;
    std::set<int> header(last_.HeaderLines.begin(), last_.HeaderLines.end());
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    bool header_put = !header_lines;
    auto put_header = [&] {
      std::string_view lines = *header_lines;
      while (!lines.empty()) {
        size_t end = lines.find('\n');
        slots_.emplace_back(std::string(lines.substr(0, end)));
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
      }
      header_put = true;
    };
    for (int number = 1; !text.empty(); ++number) {
      size_t end = text.find('\n');
      std::string line(text.substr(0, end));
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      if (header_lines && header.contains(number)) {
        if (!header_put) put_header();
        continue;
      }
      if (auto date = dates.find(number); date != dates.end()) {
        TakeDate(line, number, date->second);
      } else if (auto route = routes.find(number); route != routes.end()) {
        TakeRoute(line, *route->second);
      } else {
        slots_.emplace_back(line, number);
      }
    }
    if (!header_put) {
      Slots header_slots;
      header_slots.swap(slots_);
      put_header();
      slots_.emplace_back("");
      slots_.splice(slots_.end(), header_slots);
    }
  }

  void Apply(const ReportedRoute& report) {
    std::vector<SlotRef> routes = LiveRoutes(report.Call);
    if (routes.empty()) {
      if (std::optional<std::string> conflict = NewKeyConflict(report.Call))
        return Fault(report, *conflict);
      Insert(KeyPlace(report.Call), NewRoute(report, ServedIssue), 0);
      ++result_.New;
      return;
    }
    Month newest = routes.front()->From;
    for (SlotRef route : routes) newest = std::max(newest, route->From);
    auto present = std::find_if(routes.begin(), routes.end(), [&](SlotRef route) {
      return route->From == newest && !route->Manager.empty();
    });
    if (report.From >= newest) {
      if (present != routes.end() && (*present)->Manager == report.Manager) {
        ++result_.Repeated;
        return;
      }
      bool replaces =
          present != routes.end() && (*present)->Issue == ServedIssue && !(*present)->Added;
      size_t count = routes.size() + 1 - (replaces && ServedIssue - shift_ < 0 ? 1 : 0);
      if (std::optional<std::string> conflict = FurtherRouteConflict(report.Call, count))
        return Fault(report, *conflict);
      // A manager reported twice for the same month stands after the first, as import has it.
      size_t at = 0;
      if (present != routes.end() && (*present)->Added)
        at = static_cast<size_t>(present - routes.begin()) + 1;
      Insert(at < routes.size() ? routes[at] : std::next(routes.back()),
             NewRoute(report, ServedIssue), at);
      if (replaces) Renumber(*present, ServedIssue - shift_);
      ++result_.New;
      return;
    }
    int issue = ServedIssue - (month_ - report.From);
    for (SlotRef route : routes) {
      if (route->Issue == issue && route->Manager == report.Manager) {
        ++result_.Repeated;
        return;
      }
    }
    if (std::optional<std::string> conflict = FurtherRouteConflict(report.Call, routes.size() + 1))
      return Fault(report, *conflict);
    if (auto date = dates_.find(issue); date != dates_.end()) {
      std::optional<IssueDateParts> parts = ParseIssueDate(date->second.second);
      if (parts && parts->Year * 12 + parts->Month - 1 != report.From) {
        return Fault(report, "the month " + MonthText(report.From) + " is issue " +
                                 std::to_string(issue) + " of the next issue, which " +
                                 last_.FileName + " dates " + Quoted(date->second.second) +
                                 ": correct the month, or leave the report out");
      }
    } else {
      // After the date line of the next newer issue; the current issue's is always there.
      SlotRef newer = dates_.upper_bound(issue)->second.first;
      std::string text = IssueDateText(report.From);
      SlotRef slot =
          slots_.emplace(std::next(newer), "date " + std::to_string(issue) + " = " + text);
      slot->ReportLine = report.Line;
      dates_[issue] = {slot, text};
    }
    size_t at = 0;
    for (size_t k = 0; k < routes.size(); ++k) {
      if (routes[k]->Issue >= issue) at = k + 1;
    }
    Insert(at < routes.size() ? routes[at] : std::next(routes.back()), NewRoute(report, issue), at);
    ++result_.Older;
  }

  void AddBannerEntries() {
    result_.BannerKeysAdded =
        MissingBannerKeys([this](const std::string& key) { return !LiveRoutes(key).empty(); });
    for (const std::string& key : result_.BannerKeysAdded) {
      Slot slot{BannerEntryLine(key)};
      slot.IsRoute = true;
      slot.Key = key;
      slot.From = month_;
      Insert(KeyPlace(key), slot, 0);
    }
  }

  // The routes of the oldest issues of the last list give way, oldest first, until the next
  // issue fits a data file; the reports' routes and the current issue's never do.
  void Fit() {
    std::vector<SlotRef> routes;
    for (SlotRef slot = slots_.begin(); slot != slots_.end(); ++slot) {
      if (slot->IsRoute && !slot->Removed) routes.push_back(slot);
    }
    if (routes.size() <= static_cast<size_t>(IndexRecordCount)) return;
    std::vector<SlotRef> old;
    for (SlotRef route : routes) {
      if (!route->Added && route->Issue < ServedIssue) old.push_back(route);
    }
    std::stable_sort(old.begin(), old.end(),
                     [](SlotRef a, SlotRef b) { return a->Issue < b->Issue; });
    size_t over = routes.size() - IndexRecordCount;
    if (old.size() < over) {
      result_.Refusal.Add(
          0, "the next issue holds " + std::to_string(routes.size() - old.size()) +
                 " routes without any route of an older issue of " + last_.FileName +
                 ", and a data file holds " + std::to_string(IndexRecordCount) + ": leave out " +
                 Counted(routes.size() - old.size() - IndexRecordCount, "report", "reports"));
      return;
    }
    for (size_t k = 0; k < over; ++k) Remove(old[k]);
    result_.LeftOutToFit = static_cast<int>(over);
  }

  // The list, built as build builds it; what keeps it from building is a refusal told where it
  // can be mended.
  void Finish() {
    if (!result_.Refusal.Empty()) return;
    std::vector<const Slot*> lines;
    std::string text;
    for (const Slot& slot : slots_) {
      if (slot.Removed) continue;
      lines.push_back(&slot);
      text += slot.Text + "\n";
    }
    try {
      BuildDataFile(ParseRouteList(text, "next"));
    } catch (const ListError& error) {
      std::vector<ListFault> listed = error.Faults().Listed();
      for (const ListFault& fault : listed) {
        const Slot* slot = fault.Line > 0 && static_cast<size_t>(fault.Line) <= lines.size()
                               ? lines[static_cast<size_t>(fault.Line - 1)]
                               : nullptr;
        std::string at = slot && slot->LastLine > 0 ? " (line " + std::to_string(slot->LastLine) +
                                                          " of " + last_.FileName + ")"
                                                    : "";
        result_.Refusal.Add(slot ? slot->ReportLine : 0,
                            "the next issue cannot be built" + at + ": " + fault.Message);
      }
      // Beyond those listed the builder kept only their count, which the report still owes.
      if (size_t more = error.Count() - listed.size(); more > 0) {
        result_.Refusal.Add(0, "the next issue cannot be built: " +
                                   Counted(more, "further fault", "further faults") +
                                   ", not listed");
      }
      return;
    }
    result_.ListText = std::move(text);
  }

 private:
  void TakeDate(const std::string& line, int number, int issue) {
    if (issue == ServedIssue) {
      std::string date = IssueDateText(month_);
      slots_.emplace_back("date " + std::to_string(ServedIssue) + " = " + date);
      dates_[ServedIssue] = {std::prev(slots_.end()), date};
    }
    int next = issue - shift_;
    if (next < 0) return;
    slots_.emplace_back(DateLineOfIssue(line, next), number);
    dates_[next] = {std::prev(slots_.end()), last_.Dates.at(issue)};
  }

  void TakeRoute(const std::string& line, const ListedRoute& route) {
    Slot slot{line, route.Line};
    slot.IsRoute = true;
    slot.Key = route.Key;
    slot.Manager = ManagerOf(route);
    int issue = route.Issue.value_or(ServedIssue);
    slot.From = last_month_ - (ServedIssue - issue);
    if (issue != ServedIssue) {
      slot.Issue = issue - shift_;
      if (slot.Issue < 0) {
        ++result_.FellOff;
        return;
      }
      slot.Text = RouteLineOfIssue(line, slot.Issue);
    }
    slots_.push_back(slot);
    keys_[slot.Key].push_back(std::prev(slots_.end()));
  }

  Slot NewRoute(const ReportedRoute& report, int issue) const {
    Slot slot{RouteLine(report.Call, issue == ServedIssue ? std::nullopt : std::optional(issue),
                        ListedRouteKind::kVia, report.Manager)};
    slot.ReportLine = report.Line;
    slot.IsRoute = true;
    slot.Key = report.Call;
    slot.Issue = issue;
    slot.From = report.From;
    slot.Manager = report.Manager;
    slot.Added = true;
    return slot;
  }

  // Puts a route line before `place`, as the route `at` of its key.
  void Insert(SlotRef place, const Slot& slot, size_t at) {
    std::vector<SlotRef>& routes = keys_[slot.Key];
    routes.insert(routes.begin() + static_cast<std::ptrdiff_t>(at), slots_.insert(place, slot));
  }

  void Remove(SlotRef route) {
    route->Removed = true;
    std::vector<SlotRef>& routes = keys_[route->Key];
    routes.erase(std::find(routes.begin(), routes.end(), route));
  }

  void Renumber(SlotRef route, int issue) {
    if (issue < 0) {
      Remove(route);
      ++result_.FellOff;
      return;
    }
    route->Issue = issue;
    route->Text = RouteLineOfIssue(route->Text, issue);
  }

  std::vector<SlotRef> LiveRoutes(const std::string& key) {
    auto found = keys_.find(key);
    return found == keys_.end() ? std::vector<SlotRef>() : found->second;
  }

  // Where a new key stands: before the first route of the next key in index order, or after
  // the last route line of the list.
  SlotRef KeyPlace(const std::string& key) {
    for (auto next = keys_.upper_bound(key); next != keys_.end(); ++next) {
      std::vector<SlotRef> routes = LiveRoutes(next->first);
      if (!routes.empty()) return routes.front();
    }
    SlotRef place = slots_.end();
    for (SlotRef slot = slots_.begin(); slot != slots_.end(); ++slot) {
      if (slot->IsRoute && !slot->Removed) place = std::next(slot);
    }
    return place;
  }

  // A key such as K1ABC/P sorts between K1ABC and K1ABC:, where further routes of K1ABC stand.
  std::optional<std::string> FurtherRouteConflict(const std::string& key, size_t routes) {
    if (routes <= 1) return std::nullopt;
    for (auto next = keys_.upper_bound(key); next != keys_.end() && next->first < key + ":";
         ++next) {
      if (!LiveRoutes(next->first).empty()) {
        return key + " can hold one route only, since " + next->first + " sorts between " + key +
               " and its further routes: leave the report out, or rename one of the two";
      }
    }
    return std::nullopt;
  }

  std::optional<std::string> NewKeyConflict(const std::string& key) {
    for (size_t length = 1; length < key.size(); ++length) {
      std::string shorter = key.substr(0, length);
      if (key[length] < ':' && LiveRoutes(shorter).size() > 1) {
        return key + " sorts between " + shorter + " and its further routes, which could then " +
               "not stand where qm170 looks for them: leave the report out, or give " + shorter +
               " one route";
      }
    }
    return std::nullopt;
  }

  void Fault(const ReportedRoute& report, const std::string& message) {
    result_.Faults.Add(report.Line, message);
  }

  const RouteList& last_;
  Month last_month_;
  Month month_;
  int shift_;
  NextIssue& result_;
  Slots slots_;
  std::map<std::string, std::vector<SlotRef>> keys_;      // the routes in the list, in its order
  std::map<int, std::pair<SlotRef, std::string>> dates_;  // issue -> its line and its date
};

}  // namespace

Month CurrentMonthOf(const RouteList& last) {
  const std::string fix = "date it as in date 170 = 15 DEC 26";
  auto date = last.Dates.find(ServedIssue);
  if (date == last.Dates.end()) {
    throw ToolError(FaultKind::kFile, last.FileName, "gives no date of the current issue", fix);
  }
  std::optional<IssueDateParts> parts = ParseIssueDate(date->second);
  if (!parts) {
    throw ToolError::AtLine(
        last.FileName, last.DateLines.at(ServedIssue),
        "the current issue is dated " + Quoted(date->second) + ", which names no month", fix);
  }
  return parts->Year * 12 + parts->Month - 1;
}

NextIssue MakeNextIssue(std::string_view last_text, const RouteList& last, Month last_month,
                        Month issue_month, const std::vector<ReportedRoute>& reports,
                        std::optional<std::string_view> header_lines) {
  NextIssue result;
  NextIssueMaker maker(last, last_month, issue_month, result);
  maker.TakeLast(last_text, header_lines);
  for (const ReportedRoute& report : reports) maker.Apply(report);
  maker.AddBannerEntries();
  maker.Fit();
  maker.Finish();
  return result;
}

}  // namespace qm::tool
