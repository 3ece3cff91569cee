#ifndef QM170_TOOLS_QMTOOL_ROUTE_SOURCE_H_
#define QM170_TOOLS_QMTOOL_ROUTE_SOURCE_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lookup/route_walk.h"
#include "shown_route.h"

namespace qm::tool {

// qmtool's readers take their routes from the program's own walk: the same index search, the
// same walk over a key's entries, the same route resolution and rewrites as qm170.

// The routes of `key` as qm170 shows them, or nullopt when the index lacks the key. The walk
// keeps its cursor from one look-up to the next, as in one of qm170's runs.
std::optional<std::vector<ShownRoute>> RoutesOfKey(RouteWalk& walk, const IssueState& issue,
                                                   const std::string& key);

// Calls `visit` for every key of the index, in index order, with the routes qm170 shows for it;
// each record is read once.
using KeyVisitor = std::function<void(const std::string& key, const std::vector<ShownRoute>&)>;
void ForEachKey(const RouteData& data, const KeyVisitor& visit);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_ROUTE_SOURCE_H_
