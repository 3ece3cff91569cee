#ifndef QM170_LOOKUP_BROWSE_H_
#define QM170_LOOKUP_BROWSE_H_

// Browsing: a step to the neighbouring key of the index.

#include <string>

#include "lookup/lookup_state.h"

namespace qm {

enum class BrowseDirection { kForward, kBackward };

// Walks the index from `anchor` to the next ("+") or previous ("-") key that differs from
// `query`, passing over text-file ("?") keys, and leaves that key in `query` and its record in
// `cursor`.
void BrowseStep(const RouteData& data, BrowseDirection direction, RecordNumber anchor,
                std::string& query, IndexCursor& cursor);

}  // namespace qm

#endif  // QM170_LOOKUP_BROWSE_H_
