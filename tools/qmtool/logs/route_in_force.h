#ifndef QM170_TOOLS_QMTOOL_ROUTE_IN_FORCE_H_
#define QM170_TOOLS_QMTOOL_ROUTE_IN_FORCE_H_

// Which of a call's listed routes holds for a QSO on a given day, and what it says about where
// the card goes.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lookup/call_lookup.h"
#include "lookup/lookup_state.h"
#include "lookup/route_walk.h"

namespace qm::tool {

// A day as the number YYYYMMDD, so that days compare as numbers.
using Day = int;

// An ADIF date, "YYYYMMDD" of a day that exists; nullopt for anything else.
std::optional<Day> ParseAdifDate(std::string_view text);

// An issue's DateCell, "15 DEC 26": the day, the month's name in three letters and the year in
// two digits, read as 1970 to 2069; blanks around the parts do not count. nullopt when it is
// not such a date.
std::optional<Day> ParseDateCell(std::string_view cell);

// The routes of one issue of a call, and what they say.
struct IssueRoutes {
  int Issue = 0;
  std::string DateCell;
  std::optional<Day> Date;  // nullopt: the DateCell is no date
  bool Current = false;
  // The call to send the card via, from the first route that names one; empty when none does.
  std::string ViaCall;
  // That route sends the card to the station's home call: ViaCall is empty, and the QSO's
  // call tells which home call.
  bool ViaHomeCall = false;
  std::string Text;     // the routes that are no NOT-via, as the readers show them, in UTF-8
  std::string NotVia;   // what the NOT-via routes warn of, in UTF-8
  std::string Address;  // the entry of the reference that the via route names, in UTF-8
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
  // `call` as the log writes it; its letter case and surrounding blanks do not count.
  Found Find(std::string_view call);

 private:
  // The routes of a listed key, looked up the first time they are asked for.
  const CallRoutes* RoutesOf(const std::string& key);

  RouteWalk walk_;
  // Every key of the index, with its routes once they were looked up.
  std::unordered_map<std::string, std::unique_ptr<CallRoutes>> keys_;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_ROUTE_IN_FORCE_H_
