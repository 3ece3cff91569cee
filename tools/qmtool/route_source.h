#ifndef QM170_TOOLS_QMTOOL_ROUTE_SOURCE_H_
#define QM170_TOOLS_QMTOOL_ROUTE_SOURCE_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lookup/lookup_state.h"
#include "shown_route.h"

namespace qm::tool {

// Where qmtool's readers take their routes from: the program's own index search, its walk over
// the entries of a key, its route resolution and rewrites. Nothing else in qmtool's readers
// reads an index entry's route.

// The routes of `key` as qm170 shows them, or nullopt when the index lacks the key. `state`
// carries from one look-up to the next, as in one of qm170's runs.
std::optional<std::vector<ShownRoute>> RoutesOfKey(const RouteData& data, const std::string& key,
                                                   LookupState& state);

// Calls `visit` for every key of the index, in index order, with its routes as qm170 shows
// them; each record is read once.
using KeyVisitor = std::function<void(const std::string& key, const std::vector<ShownRoute>&)>;
void ForEachKey(const RouteData& data, const KeyVisitor& visit);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_ROUTE_SOURCE_H_
