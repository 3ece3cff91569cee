#ifndef QM170_LOOKUP_RESOLVE_H_
#define QM170_LOOKUP_RESOLVE_H_

// Route resolution: an index entry's route text, from wherever its kind says it lies.

#include <string>

#include "lookup/lookup_state.h"

namespace qm {

// The text after a "=" marker, the text block of a ">" entry, the call cell of a "<", "@" or
// "?" entry, or "Rec type unknown" for an entry without a kind. At most one record is read,
// its view opened and closed around the read.
std::string ResolveRoute(const RouteData& data, const IndexEntry& entry);

}  // namespace qm

#endif  // QM170_LOOKUP_RESOLVE_H_
