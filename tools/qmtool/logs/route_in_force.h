#ifndef QM170_TOOLS_QMTOOL_LOGS_ROUTE_IN_FORCE_H_
#define QM170_TOOLS_QMTOOL_LOGS_ROUTE_IN_FORCE_H_

// Which of a call's listed routes holds for a QSO on a given day, and what it says about where
// the card goes.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/issue_date.h"
#include "common/normalised_call.h"
#include "lookup/call_lookup.h"
#include "lookup/lookup_state.h"
#include "lookup/route_walk.h"

namespace qm::tool {

// An ADIF date, "YYYYMMDD" of a day that exists; nullopt for anything else.
std::optional<Day> ParseAdifDate(std::string_view text);

// The QSO dates for which what the list says stays the same: from `From` up to but not
// including `Until`, and, with `Undated`, a QSO without a date.
struct DaySpan {
  Day From = std::numeric_limits<Day>::min();
  Day Until = std::numeric_limits<Day>::max();
  bool Undated = true;

  bool Holds(std::optional<Day> day) const { return day ? From <= *day && *day < Until : Undated; }
  // Narrowed to what `other` holds too.
  void Narrow(const DaySpan& other) {
    From = std::max(From, other.From);
    Until = std::min(Until, other.Until);
    Undated = Undated && other.Undated;
  }
};

// The routes of one issue of a call, and what they say.
struct IssueRoutes {
  int Issue = 0;
  std::string DateCell;
  std::optional<Day> Date;  // nullopt: the DateCell is no date in the form "15 DEC 26"
  bool Current = false;
  // The call to send the card via, from the first route that names one; empty when none does.
  std::string ViaCall;
  // That route sends the card to the station's home call: ViaCall is empty, and the QSO's
  // call tells which home call.
  bool ViaHomeCall = false;
  std::string Text;    // the routes that are no NOT-via, as the readers show them, in UTF-8
  std::string NotVia;  // what the NOT-via routes warn of, in UTF-8
  // Where the issue is an address (its first route means free text): its free-text routes, as
  // the readers show them, in UTF-8; empty for every other issue.
  std::string Address;
  // The "*" reference that the via route names, looked up for an address when the issue is
  // none; empty when it names none.
  std::string Reference;
  // What the route that says where the card goes means: the first that names a call to send
  // via, else the first route; kPirate whenever a route of the issue calls the station a
  // pirate; kNotVia when the issue has NOT-via routes alone.
  RouteMeaning Meaning = RouteMeaning::kNotVia;

  // The address (RouteBook::AddressOf) last found for a card of this issue, with the call it
  // went to and the QSO dates it holds for: the cards of a call mostly go to one call, which
  // is then looked up once for each issue of it.
  struct KnownAddress {
    std::string Call;
    bool Current = false;
    DaySpan Days;
    std::string_view Address;
  };
  mutable std::optional<KnownAddress> LastAddress;
};

// Every issue of a listed call, oldest first.
class CallRoutes {
 public:
  explicit CallRoutes(const CallAnswer& answer);

  // The issue in force for a QSO on `qso_date` (nullopt: the QSO has no valid date): the
  // newest issue dated on or before it, else the oldest; the newest for a QSO without a date.
  // With `current`, the current issue whatever the date; nullptr when the call has none.
  const IssueRoutes* InForce(std::optional<Day> qso_date, bool current) const;
  // The same, and in `span` the QSO dates for which it is the issue in force.
  const IssueRoutes* InForce(std::optional<Day> qso_date, bool current, DaySpan& span) const;

 private:
  std::vector<IssueRoutes> issues_;
};

// The call a QSO's own QSL_VIA sends the card to, upper-cased: the whole text when it is a
// callsign, or the one callsign among the words after the word "via" ("QSL VIA N7RO", "via
// n7ro."). Empty for any other text, which names no destination ("LOTW", "SEE INFO BELOW",
// "DIRECT ONLY", an address, two calls after "via").
std::string DestinationIn(std::string_view qsl_via);

// Where the card for a QSO with `call` goes by `issue`: the bare call for QSL_VIA, or empty.
// A home-call route gives the home call of a compound call and nothing for a plain one.
std::string ViaCallFor(const IssueRoutes& issue, std::string_view call);

// The call that an APP_QM170_ROUTE written for a QSO with `call` sent the card via, upper-cased:
// from the first of its routes ("; " apart) that is a callsign or begins with one, or is the
// home call (the home call of a compound call; nothing for a plain one). Empty when none does.
std::string RouteCallIn(std::string_view route_text, std::string_view call);

// The listed calls of a data file, looked up as `qmtool lookup` looks them up, each once.
class RouteBook {
 public:
  explicit RouteBook(const RouteData& data);

  struct Found {
    const CallRoutes* Routes = nullptr;  // nullptr: neither the call nor its base call is listed
    std::string BaseCall;  // the base call whose routes these are, when not the call's
  };
  // `call` as the log writes it, read as every door of qmtool reads a call (NormalisedCall):
  // one that no key could be is not listed. Allocates nothing for a call met before.
  Found Find(std::string_view call);

  // The address the list holds for the card's destination `call` (upper-case, as QSL_VIA or a
  // route names it) in the issue in force on `qso_date`: the free text of its reference
  // "*CALL", else that of the call's own entry when it holds a digit, each followed through
  // the "*" reference of its via route as qm170 follows it, up to the first issue that is an
  // address. Empty when none is. The text lasts as long as the book. `card_issue`, when given,
  // is the issue in force for the card's QSO, which keeps what it finds.
  std::string_view AddressOf(std::string_view call, std::optional<Day> qso_date, bool current,
                             const IssueRoutes* card_issue = nullptr);

 private:
  // The address of `key`'s issue in force, following references at most `depth` deep; `span`
  // narrowed to the QSO dates for which each issue met is the one in force.
  std::string_view AddressIn(std::string_view key, std::optional<Day> qso_date, bool current,
                             int depth, DaySpan& span);

  // The routes of a listed key, looked up the first time they are asked for.
  const CallRoutes* RoutesOf(std::string_view key);
  static uint64_t CallHash(std::string_view key);
  // A key's first eight bytes, zero-padded.
  static uint64_t HeadOf(std::string_view key);
  size_t ListedBit(uint64_t hash) const;

  // A listed key's place in the call table, with its head, so that a lookup mostly reads the
  // slot alone.
  struct Slot {
    uint64_t Head = 0;
    uint32_t Size = 0;
    uint32_t Number = 0;  // of the key in key_begins_, counted from 1; 0: the slot is empty
  };
  // The slot of `key`, or the empty one where it would go.
  Slot& SlotOf(std::string_view key, uint64_t hash);

  RouteWalk walk_;
  CallBuffer call_;
  std::string reference_key_;  // "*CALL", made for AddressOf without allocating each time
  std::string key_bytes_;
  std::vector<size_t> key_begins_;                   // in key_bytes_, and its end after the last
  std::vector<Slot> slots_;                          // a power of two of them, open addressing
  std::vector<std::unique_ptr<CallRoutes>> routes_;  // of each key, once looked up
  // A bit for each key's hash, set when a key has it: small enough to stay in the nearest
  // cache, where the slots would not.
  std::vector<uint64_t> listed_;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LOGS_ROUTE_IN_FORCE_H_
