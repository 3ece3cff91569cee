#ifndef QM170_LOOKUP_SEARCH_H_
#define QM170_LOOKUP_SEARCH_H_

// The binary search of the index.

#include <string>

#include "base/numbers.h"
#include "lookup/lookup_state.h"

namespace qm {

// Where the binary search stopped, and whether the record there has the key.
struct IndexSearchEnd {
  RecordNumber Record = 0;
  bool Found = false;
};

// The probes of the binary search for `query`, however the records are read: `key_of(record)`
// gives the key of index record `record`'s entry, its ":" kept, or throws as decoding it does.
// SearchIndex reads each probe from the file; a reader of the whole index may give keys it
// decoded once.
template <typename KeyOf>
IndexSearchEnd ProbeIndex(const std::string& query, KeyOf key_of) {
  RecordNumber lower = FirstIndexRecord - 1;
  RecordNumber upper = LastIndexRecord + 1;
  RecordNumber previous_probe = 0;
  for (;;) {
    auto probe = static_cast<RecordNumber>(RoundHalfEven((upper - lower) / 2.0 + lower));
    if (probe < FirstIndexRecord) probe = FirstIndexRecord;
    if (probe > LastIndexRecord) probe = LastIndexRecord;
    int order = query.compare(key_of(probe));
    if (probe == previous_probe) return {probe, false};
    previous_probe = probe;
    if (order > 0) lower = probe;
    if (order < 0) upper = probe;
    if (order == 0) return {probe, true};
  }
}

// Searches the index for the entry whose key equals `query` and leaves `cursor` on the record
// where the search stopped; true when the key was found. When the cursor's entry already has
// the key, nothing is read.
bool SearchIndex(const RouteData& data, const std::string& query, IndexCursor& cursor);

}  // namespace qm

#endif  // QM170_LOOKUP_SEARCH_H_
