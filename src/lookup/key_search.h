#ifndef QM170_LOOKUP_KEY_SEARCH_H_
#define QM170_LOOKUP_KEY_SEARCH_H_

// The keys of the index that begin with a prefix, for completing callsigns.

#include <string>
#include <vector>

#include "lookup/lookup_state.h"

namespace qm {

// Up to `limit` distinct keys of the index that begin with `prefix`, in index order: a binary
// search to the first key not below the prefix, then a walk forward. Continuation entries
// ("KEY:") belong to their key and are not keys of their own.
std::vector<std::string> FindKeysStartingWith(const RouteData& data, const std::string& prefix,
                                              size_t limit);

}  // namespace qm

#endif  // QM170_LOOKUP_KEY_SEARCH_H_
