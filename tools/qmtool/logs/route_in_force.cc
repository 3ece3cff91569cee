/*
 * Finds the route that held on a QSO's date. RouteBook looks a call up on first use and keeps the
 * result as a CallRoutes, which groups the answer's routes by issue and sorts them by date;
 * InForce then picks one issue, and ViaCallFor turns it into the call that gets the card. Days are
 * plain numbers throughout, so that dates of the log and of the issues compare directly.
 */
#include "logs/route_in_force.h"

#include <algorithm>
#include <array>

#include "base/callsign.h"
#include "base/code_page.h"
#include "base/text.h"
#include "lookup/index_scan.h"

namespace qm::tool {
namespace {

// The position plus one is the month's number, so the order must stay.
constexpr std::array<std::string_view, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// Two-digit years of the issues' dates from this year on are of the 1900s.
constexpr int kFirstYearOfTheCentury = 70;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A day is year, month and day as one decimal number, which sorts by date: 20 December 2026 is
// 20261220. Days the month lacks are refused: 29 February 2023 exceeds 28, while in 2024 the leap
// day makes it 29. The month is checked before it serves as an index.
std::optional<Day> DayOf(int year, int month, int day) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return std::nullopt;
  int days = kDays[static_cast<size_t>(month - 1)] + (month == 2 && IsLeapYear(year));
  if (day > days) return std::nullopt;
  return year * 10000 + month * 100 + day;
}

std::optional<int> Digits(std::string_view text) {
  // Four digits at most, so the number cannot overflow. Signs and blanks are refused too.
  if (text.empty() || text.size() > 4) return std::nullopt;
  int number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

// The words of a text between blanks.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  while (true) {
    text = TrimLeadingBlanks(text);
    if (text.empty()) return words;
    size_t blank = text.find(' ');
    words.push_back(text.substr(0, blank));
    if (blank == std::string_view::npos) return words;
    text.remove_prefix(blank);
  }
}

void Join(std::string& list, std::string_view separator, std::string_view item) {
  if (!list.empty()) list += separator;
  list += item;
}

// What the reference's entry says: its routes of the newest issue it lists.
std::string AddressOf(const CallAnswer& follow_up) {
  std::string address;
  if (!follow_up.Found || follow_up.Routes.empty()) return address;
  int issue = follow_up.Routes.front().Issue;
  for (const Route& route : follow_up.Routes) {
    if (route.Issue == issue && route.Meaning != RouteMeaning::kNotVia)
      Join(address, "; ", Cp437ToUtf8(ReaderText(route)));
  }
  return address;
}

// The reference is good only until the next new issue is added, since the vector may move its
// elements. The issue's first route sets its date and whether it is current.
IssueRoutes& IssueOf(std::vector<IssueRoutes>& issues, const Route& route) {
  for (IssueRoutes& issue : issues) {
    if (issue.Issue == route.Issue) return issue;
  }
  IssueRoutes& issue = issues.emplace_back();
  issue.Issue = route.Issue;
  issue.DateCell = route.Date;
  issue.Date = ParseDateCell(route.Date);
  issue.Current = route.Current;
  return issue;
}

}  // namespace

std::optional<Day> ParseAdifDate(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  std::optional<int> year = Digits(text.substr(0, 4));
  std::optional<int> month = Digits(text.substr(4, 2));
  std::optional<int> day = Digits(text.substr(6, 2));
  if (!year || !month || !day) return std::nullopt;
  return DayOf(*year, *month, *day);
}

std::optional<Day> ParseDateCell(std::string_view cell) {
  std::vector<std::string_view> words = Words(cell);
  // The year must have exactly two digits: "15 Mar 98" gives 19980315, while 69 would mean 2069.
  if (words.size() != 3 || words[2].size() != 2) return std::nullopt;
  std::optional<int> day = Digits(words[0]);
  std::optional<int> year = Digits(words[2]);
  std::string month_name = UpperCase(words[1]);
  auto month = std::find(kMonths.begin(), kMonths.end(), month_name);
  if (!day || !year || month == kMonths.end()) return std::nullopt;
  int century = *year >= kFirstYearOfTheCentury ? 1900 : 2000;
  return DayOf(century + *year, static_cast<int>(month - kMonths.begin()) + 1, *day);
}

CallRoutes::CallRoutes(const CallAnswer& answer) {
  for (const Route& route : answer.Routes) {
    IssueRoutes& issue = IssueOf(issues_, route);
    if (route.Meaning == RouteMeaning::kNotVia) {
      // A warning against a manager is kept apart, so it can neither join the text nor decide
      // where the card goes.
      Join(issue.NotVia, ", ", Cp437ToUtf8(route.Call));
      continue;
    }
    Join(issue.Text, "; ", Cp437ToUtf8(ReaderText(route)));
    // The first route that names a destination wins. With "via A or via B" the card goes to A, and
    // B only adds to the text.
    bool decided = !issue.ViaCall.empty() || issue.ViaHomeCall;
    if (decided) continue;
    if (route.Meaning == RouteMeaning::kHomeCall) {
      issue.ViaHomeCall = true;
    } else if (route.Meaning == RouteMeaning::kVia) {
      issue.ViaCall = route.Call;
      for (const CallAnswer& follow_up : answer.FollowUps) {
        if (route.FollowUp && follow_up.Key == *route.FollowUp)
          issue.Address = AddressOf(follow_up);
      }
    }
  }
  // An issue whose date is no date counts as older than every dated one.
  std::stable_sort(issues_.begin(), issues_.end(), [](const IssueRoutes& a, const IssueRoutes& b) {
    // A missing date counts as 0, below every real day; equal dates fall back to the issue number.
    return std::pair(a.Date.value_or(0), a.Issue) < std::pair(b.Date.value_or(0), b.Issue);
  });
}

// Returns null when there is no issue, or when `current` is asked and none is current. Without a
// date the newest issue is taken. With issues of 20200101 and 20230101, a QSO of 20220615 gets the
// first, and so does one of 2019, older than both.
const IssueRoutes* CallRoutes::InForce(std::optional<Day> qso_date, bool current) const {
  if (issues_.empty()) return nullptr;
  if (current) {
    auto found = std::find_if(issues_.begin(), issues_.end(),
                              [](const IssueRoutes& issue) { return issue.Current; });
    return found == issues_.end() ? nullptr : &*found;
  }
  if (!qso_date) return &issues_.back();
  const IssueRoutes* in_force = &issues_.front();
  for (const IssueRoutes& issue : issues_) {
    // The issues ascend by date, so the last match is the newest not after the QSO.
    if (issue.Date && *issue.Date <= *qso_date) in_force = &issue;
  }
  return in_force;
}

std::string ViaCallFor(const IssueRoutes& issue, std::string_view call) {
  if (!issue.ViaHomeCall) return issue.ViaCall;
  std::string home = HomeCallOf(call);
  // Empty when the home call is the call itself: JY9ZZ names no other station, while VP2E/JY9ZZ
  // gives JY9ZZ.
  return home == call ? std::string() : home;
}

RouteBook::RouteBook(const RouteData& data) : walk_(data) {
  ScanIndex(data, ScanDepth::kEntries, [this](const ScannedRecord& record) {
    // Only the keys are gathered here, with a null pointer for "not looked up yet", so a call that
    // is not listed costs no lookup.
    if (record.Entry && record.FirstOfKey) keys_.emplace(record.Key, nullptr);
    return true;
  });
}

const CallRoutes* RouteBook::RoutesOf(const std::string& key) {
  auto found = keys_.find(key);
  if (found == keys_.end()) return nullptr;
  // Later QSOs with the same call reuse this result. The pointer handed out stays good when the
  // map grows, because the routes live outside it.
  if (!found->second) found->second = std::make_unique<CallRoutes>(LookUpWithFollowUps(walk_, key));
  return found->second.get();
}

RouteBook::Found RouteBook::Find(std::string_view call) {
  std::string key = UpperCase(TrimTrailingBlanks(TrimLeadingBlanks(call)));
  Found found;
  if (key.empty() || key.front() == '*') return found;
  found.Routes = RoutesOf(key);
  // The full call comes first, as K1ABC/P may have an entry of its own. Only then is the base call
  // tried, and BaseCall is set only when that finds something.
  if (found.Routes || key.find('/') == std::string::npos) return found;
  std::string base = HomeCallOf(key);
  if (IsCallsign(base)) found.Routes = RoutesOf(base);
  if (found.Routes) found.BaseCall = std::move(base);
  return found;
}

}  // namespace qm::tool
