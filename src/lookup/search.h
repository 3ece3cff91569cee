#ifndef QM170_LOOKUP_SEARCH_H_
#define QM170_LOOKUP_SEARCH_H_

// The binary search of the index.

#include <string>

#include "lookup/lookup_state.h"

namespace qm {

// Searches the index for the entry whose key equals `query` and leaves `cursor` on the record
// where the search stopped; true when the key was found. When the cursor's entry already has
// the key, nothing is read.
bool SearchIndex(const RouteData& data, const std::string& query, IndexCursor& cursor);

}  // namespace qm

#endif  // QM170_LOOKUP_SEARCH_H_
