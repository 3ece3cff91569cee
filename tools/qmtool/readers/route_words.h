#ifndef QM170_TOOLS_QMTOOL_ROUTE_WORDS_H_
#define QM170_TOOLS_QMTOOL_ROUTE_WORDS_H_

// The words and columns in which qmtool's readers write a route, from what the lookup layer
// says it means.

#include <string>
#include <string_view>

#include "lookup/route.h"

namespace qm::tool {

// The route's kind as the readers have always named it: "via" (a route that is one call),
// "not-via", "home", "file" (a text file), or "text" (anything else).
std::string_view KindName(const Route& route);

// What the route means: "via", "not-via", "home-call", "pirate", "callbook", "text-file" or
// "free-text".
std::string_view MeaningName(RouteMeaning meaning);

// The columns of a plain line that say where a route comes from: the issue, right-aligned in
// three columns, its date and "current" or "older", two blanks apart, in UTF-8.
std::string IssueColumns(const Route& route);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_ROUTE_WORDS_H_
