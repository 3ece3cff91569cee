#include "logs/route_in_force.h"

#include <algorithm>
#include <cstring>

#include "base/callsign.h"
#include "base/code_page.h"
#include "base/numbers.h"
#include "base/text.h"
#include "lookup/index_scan.h"
#include "lookup/rewrite.h"

namespace qm::tool {
namespace {

// References followed for an address, at most: as many as qm170 holds pending, which also
// ends a cycle of references.
constexpr int kMostFollowUps = 9;

// A word of a QSL_VIA, upper-cased, without the punctuation that a sentence puts after it.
std::string BareWord(std::string_view word) {
  while (!word.empty() && std::string_view(",.;:").find(word.back()) != std::string_view::npos)
    word.remove_suffix(1);
  return UpperCase(word);
}

// The word as a callsign; empty when it is none.
std::string CallsignIn(std::string_view word) {
  std::string call = BareWord(word);
  return IsCallsign(call) ? call : std::string();
}

void Join(std::string& list, std::string_view separator, std::string_view item) {
  if (!list.empty()) list += separator;
  list += item;
}

// Whether the free text of `key`'s issue is an address. A reference's entry is where the list
// keeps addresses; a call's own text is one when it holds a digit, as a box, a street or a
// postal code does, and "BUREAU" or "DIRECT ONLY" does not.
bool IsAddress(std::string_view key, std::string_view text) {
  if (text.empty()) return false;
  return key.front() == '*' ||
         std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

IssueRoutes& IssueOf(std::vector<IssueRoutes>& issues, const Route& route) {
  for (IssueRoutes& issue : issues) {
    if (issue.Issue == route.Issue) return issue;
  }
  IssueRoutes& issue = issues.emplace_back();
  issue.Issue = route.Issue;
  issue.DateCell = route.Date;
  issue.Date = DayOfDateCell(route.Date);
  issue.Current = route.Current;
  return issue;
}

}  // namespace

std::optional<Day> ParseAdifDate(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  // Read as one word of eight digits: annotate reads the date of every QSO with a call.
  std::optional<int> digits = DigitsValueInWord(text.data(), text.size());
  if (!digits) return std::nullopt;
  return CalendarDay(*digits / 10000, *digits / 100 % 100, *digits % 100);
}

CallRoutes::CallRoutes(const CallAnswer& answer) {
  for (const Route& route : answer.Routes) {
    IssueRoutes& issue = IssueOf(issues_, route);
    if (route.Meaning == RouteMeaning::kNotVia) {
      Join(issue.NotVia, ", ", Cp437ToUtf8(route.Call));
      continue;
    }
    bool first = issue.Text.empty();
    if (first || route.Meaning == RouteMeaning::kPirate) issue.Meaning = route.Meaning;
    Join(issue.Text, "; ", Cp437ToUtf8(ReaderText(route)));
    // An entry whose first route is text is an address, its further lines of text with it.
    if (issue.Meaning == RouteMeaning::kFreeText && route.Meaning == RouteMeaning::kFreeText)
      Join(issue.Address, "; ", Cp437ToUtf8(ReaderText(route)));
    bool decided = !issue.ViaCall.empty() || issue.ViaHomeCall;
    if (decided) continue;
    bool names_a_call =
        route.Meaning == RouteMeaning::kHomeCall || route.Meaning == RouteMeaning::kVia;
    if (names_a_call && issue.Meaning != RouteMeaning::kPirate) issue.Meaning = route.Meaning;
    if (route.Meaning == RouteMeaning::kHomeCall) {
      issue.ViaHomeCall = true;
    } else if (route.Meaning == RouteMeaning::kVia) {
      issue.ViaCall = route.Call;
      if (route.FollowUp) issue.Reference = *route.FollowUp;
    }
  }
  for (IssueRoutes& issue : issues_) {
    if (issue.Meaning != RouteMeaning::kFreeText) issue.Address.clear();
  }
  // An issue whose date is no date counts as older than every dated one.
  std::stable_sort(issues_.begin(), issues_.end(), [](const IssueRoutes& a, const IssueRoutes& b) {
    return std::pair(a.Date.value_or(0), a.Issue) < std::pair(b.Date.value_or(0), b.Issue);
  });
}

const IssueRoutes* CallRoutes::InForce(std::optional<Day> qso_date, bool current) const {
  DaySpan span;
  return InForce(qso_date, current, span);
}

const IssueRoutes* CallRoutes::InForce(std::optional<Day> qso_date, bool current,
                                       DaySpan& span) const {
  span = DaySpan();
  if (issues_.empty()) return nullptr;
  if (current) {
    auto found = std::find_if(issues_.begin(), issues_.end(),
                              [](const IssueRoutes& issue) { return issue.Current; });
    return found == issues_.end() ? nullptr : &*found;
  }
  if (issues_.size() == 1) return &issues_.front();
  if (!qso_date) {
    span = DaySpan{0, 0, true};
    return &issues_.back();
  }
  // The issues are in the order of their dates, the undated ones first.
  size_t in_force = 0;
  for (size_t at = 0; at < issues_.size(); ++at) {
    const IssueRoutes& issue = issues_[at];
    if (!issue.Date) continue;
    if (*issue.Date <= *qso_date) {
      in_force = at;
      span.From = *issue.Date;
    } else {
      span.Until = *issue.Date;
      break;
    }
  }
  span.Undated = false;
  return &issues_[in_force];
}

std::string DestinationIn(std::string_view qsl_via) {
  const std::string_view kBlanks = " \t\r\n";
  std::vector<std::string_view> words = Words(qsl_via, kBlanks);
  if (words.size() == 1) return CallsignIn(words.front());
  auto via = std::find_if(words.begin(), words.end(),
                          [](std::string_view word) { return BareWord(word) == "VIA"; });
  if (via == words.end()) return {};
  std::string destination;
  for (auto word = via + 1; word != words.end(); ++word) {
    std::string call = CallsignIn(*word);
    if (call.empty()) continue;
    if (!destination.empty()) return {};
    destination = std::move(call);
  }
  return destination;
}

std::string ViaCallFor(const IssueRoutes& issue, std::string_view call) {
  if (!issue.ViaHomeCall) return issue.ViaCall;
  std::string home = HomeCallOf(call);
  // Empty when the home call is the call itself: JY9ZZ names no other station, while VP2E/JY9ZZ
  // gives JY9ZZ.
  return home == call ? std::string() : home;
}

std::string RouteCallIn(std::string_view route_text, std::string_view call) {
  while (!route_text.empty()) {
    size_t end = route_text.find("; ");
    std::string_view route = route_text.substr(0, end);
    route_text.remove_prefix(end == std::string_view::npos ? route_text.size() : end + 2);
    if (route == kHomeCallText) {
      std::string home = HomeCallOf(call);
      return home == call ? std::string() : home;
    }
    std::string first_word = CallsignIn(route.substr(0, route.find(' ')));
    if (!first_word.empty()) return first_word;
  }
  return {};
}

RouteBook::RouteBook(const RouteData& data) : walk_(data) {
  // The keys are kept in one string as they are met, and the table is made once all are known.
  ScanIndex(data, ScanDepth::kEntries, [this](const ScannedRecord& record) {
    if (!record.Entry || !record.FirstOfKey) return true;
    key_begins_.push_back(key_bytes_.size());
    key_bytes_ += record.Key;
    return true;
  });
  key_begins_.push_back(key_bytes_.size());  // the end of the last
  size_t keys = key_begins_.size() - 1;
  // At most three slots in four taken: a call that is not listed is mostly turned away by its
  // bit in listed_ before, and a listed one found within a few slots.
  size_t slots = 16;
  while (3 * slots < 4 * keys) slots *= 2;
  slots_.resize(slots);
  routes_.resize(keys);
  // Five bits or more a key: a call that is not listed finds its bit clear six times in seven.
  listed_.assign(slots * 4 / 64, 0);
  for (size_t number = 0; number < keys; ++number) {
    std::string_view key =
        std::string_view(key_bytes_)
            .substr(key_begins_[number], key_begins_[number + 1] - key_begins_[number]);
    uint64_t hash = CallHash(key);
    Slot& slot = SlotOf(key, hash);
    if (slot.Number != 0) continue;  // a key the index holds twice
    slot = {HeadOf(key), static_cast<uint32_t>(key.size()), static_cast<uint32_t>(number + 1)};
    size_t bit = ListedBit(hash);
    listed_[bit / 64] |= uint64_t{1} << (bit % 64);
  }
}

uint64_t RouteBook::HeadOf(std::string_view key) {
  uint64_t head = 0;
  std::memcpy(&head, key.data(), std::min(key.size(), sizeof head));
  return head;
}

uint64_t RouteBook::CallHash(std::string_view key) {
  // A multiply and a shift per eight bytes: calls are short, and the table's size is a power
  // of two, so that the slot is the hash's low bits.
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15;
  uint64_t hash = key.size() * kMultiplier;
  while (!key.empty()) {
    hash = (hash ^ HeadOf(key)) * kMultiplier;
    hash ^= hash >> 29;
    key.remove_prefix(std::min(key.size(), sizeof(uint64_t)));
  }
  return hash * kMultiplier ^ (hash >> 32);
}

RouteBook::Slot& RouteBook::SlotOf(std::string_view key, uint64_t hash) {
  size_t mask = slots_.size() - 1;
  uint64_t head = HeadOf(key);
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.Number == 0) return slot;
    if (slot.Head != head || slot.Size != key.size()) continue;
    // A key of eight bytes or fewer is its head: only a longer one is looked at further.
    if (key.size() <= sizeof head ||
        std::string_view(key_bytes_).substr(key_begins_[slot.Number - 1], slot.Size) == key)
      return slot;
  }
}

size_t RouteBook::ListedBit(uint64_t hash) const {
  // Bits of the hash that the slot does not use.
  return (hash >> 32) & (listed_.size() * 64 - 1);
}

const CallRoutes* RouteBook::RoutesOf(std::string_view key) {
  uint64_t hash = CallHash(key);
  size_t bit = ListedBit(hash);
  if ((listed_[bit / 64] >> (bit % 64) & 1) == 0) return nullptr;
  const Slot& slot = SlotOf(key, hash);
  if (slot.Number == 0) return nullptr;
  std::unique_ptr<CallRoutes>& routes = routes_[slot.Number - 1];
  if (!routes) routes = std::make_unique<CallRoutes>(LookUpWithFollowUps(walk_, std::string(key)));
  return routes.get();
}

std::string_view RouteBook::AddressOf(std::string_view call, std::optional<Day> qso_date,
                                      bool current, const IssueRoutes* card_issue) {
  if (call.empty()) return {};
  if (card_issue && card_issue->LastAddress) {
    const IssueRoutes::KnownAddress& known = *card_issue->LastAddress;
    if (known.Call == call && known.Current == current && known.Days.Holds(qso_date))
      return known.Address;
  }
  reference_key_.assign(1, '*');
  reference_key_ += call;
  DaySpan span;
  std::string_view address = AddressIn(reference_key_, qso_date, current, kMostFollowUps, span);
  if (address.empty()) address = AddressIn(call, qso_date, current, kMostFollowUps, span);
  if (card_issue)
    card_issue->LastAddress = IssueRoutes::KnownAddress{std::string(call), current, span, address};
  return address;
}

std::string_view RouteBook::AddressIn(std::string_view key, std::optional<Day> qso_date,
                                      bool current, int depth, DaySpan& span) {
  const CallRoutes* routes = RoutesOf(key);
  if (!routes) return {};
  DaySpan in_force;
  const IssueRoutes* issue = routes->InForce(qso_date, current, in_force);
  span.Narrow(in_force);
  if (!issue) return {};
  if (IsAddress(key, issue->Address)) return issue->Address;
  if (issue->Reference.empty() || depth == 0) return {};
  return AddressIn(issue->Reference, qso_date, current, depth - 1, span);
}

RouteBook::Found RouteBook::Find(std::string_view call) {
  Found found;
  std::optional<std::string_view> key = call_.Normalise(call);
  if (!key || key->front() == '*') return found;
  found.Routes = RoutesOf(*key);
  if (found.Routes) return found;
  if (std::optional<std::string> home = PortableHomeCall(*key)) {
    found.Routes = RoutesOf(*home);
    if (found.Routes) found.BaseCall = std::move(*home);
  }
  return found;
}

}  // namespace qm::tool
