#ifndef QM170_LOOKUP_RESOLVE_H_
#define QM170_LOOKUP_RESOLVE_H_

#include "lookup/lookup_state.h"

namespace qm {

// Sets RouteText from CurrentEntry: the text after a "=" marker, the text block of a ">"
// entry, the call cell of a "<", "@" or "?" entry, or "Rec type unknown".
void ResolveRoute(const RouteData& data, LookupState& state);

}  // namespace qm

#endif  // QM170_LOOKUP_RESOLVE_H_
