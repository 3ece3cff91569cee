#ifndef QM170_TOOLS_QMTOOL_LOGS_ROUTE_IN_FORCE_H_
#define QM170_TOOLS_QMTOOL_LOGS_ROUTE_IN_FORCE_H_

// Which of a call's listed routes holds for a QSO on a given day, and what it says about where
// the card goes.

#include <cstdint>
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
  std::string Text;     // the routes that are no NOT-via, as the readers show them, in UTF-8
  std::string NotVia;   // what the NOT-via routes warn of, in UTF-8
  std::string Address;  // the entry of the reference that the via route names, in UTF-8
  // What the route that says where the card goes means: the first that names a call to send
  // via, else the first route; kPirate whenever a route of the issue calls the station a
  // pirate; kNotVia when the issue has NOT-via routes alone.
  RouteMeaning Meaning = RouteMeaning::kNotVia;
};

// Every issue of a listed call, oldest first.
class CallRoutes {
 public:
  explicit CallRoutes(const CallAnswer& answer);

  // The issue in force for a QSO on `qso_date` (nullopt: the QSO has no valid date): the
  // newest issue dated on or before it, else the oldest; the newest for a QSO without a date.
  // With `current`, the current issue whatever the date; nullptr when the call has none.
  const IssueRoutes* InForce(std::optional<Day> qso_date, bool current) const;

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

 private:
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
