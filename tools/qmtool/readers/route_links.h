#ifndef QM170_TOOLS_QMTOOL_READERS_ROUTE_LINKS_H_
#define QM170_TOOLS_QMTOOL_READERS_ROUTE_LINKS_H_

// Where a reader may link a route, so that every link leads to an answer of the list.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lookup/call_lookup.h"
#include "lookup/lookup_state.h"
#include "lookup/route.h"
#include "readers/managed_by.h"

namespace qm::tool {

class RouteLinks {
 public:
  // Searches the index once for each key that a route of `answers` (follow-ups included), or
  // of `managed`, could link to.
  RouteLinks(const RouteData& data, const std::vector<CallAnswer>& answers);
  RouteLinks(const RouteData& data, const ManagedBy& managed);

  // The key whose answer tells more of the call the route names, when the list holds one:
  // for a route via a call, the reference "*CALL" (where cards sent via CALL go on, often the
  // manager's address), else the call's own key; for a home-call route, the home call's key.
  // Never the key the route belongs to; nullopt for every other route.
  std::optional<std::string> LinkOf(const Route& route) const;

 private:
  // `looked_up` holds the keys already known to be held (true) or not.
  void Search(const RouteData& data, const std::vector<const Route*>& routes,
              std::map<std::string, bool> looked_up);

  std::set<std::string> held_;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_READERS_ROUTE_LINKS_H_
