#ifndef QM170_TESTS_SUPPORT_ROUTE_MARKERS_H_
#define QM170_TESTS_SUPPORT_ROUTE_MARKERS_H_

#include <cstddef>

#include "datafile/index_entry.h"

namespace qm {

// The marker that stands for `kind` in an entry's text: the inverse of RouteKindOfMarker, for
// tests and fuzzers that compare a decoded kind with the text it came from.
inline char MarkerOf(RouteKind kind) { return RouteKindMarkers[static_cast<size_t>(kind)]; }

}  // namespace qm

#endif  // QM170_TESTS_SUPPORT_ROUTE_MARKERS_H_
