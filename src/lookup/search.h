#ifndef QM170_LOOKUP_SEARCH_H_
#define QM170_LOOKUP_SEARCH_H_

#include <string>

#include "lookup/lookup_state.h"

namespace qm {

// Binary search of the index for the entry whose key equals `query`. Leaves NotFound, and the
// record where it stopped in CurrentRecord and CurrentEntry. When CurrentEntry already has the
// key, nothing is read.
void SearchIndex(const RouteData& data, const std::string& query, LookupState& state);

}  // namespace qm

#endif  // QM170_LOOKUP_SEARCH_H_
