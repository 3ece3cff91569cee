#ifndef QM170_LOOKUP_INDEX_SCAN_H_
#define QM170_LOOKUP_INDEX_SCAN_H_

// One scan of the whole index, record by record in file order: for readers of a whole data
// file (dump, check, export, managed-by, find). Every record is met, those that no lookup
// shows and those that cannot be decoded too.

#include <functional>
#include <optional>
#include <string>

#include "lookup/lookup_state.h"
#include "lookup/route.h"

namespace qm {

// One index record as the scan meets it.
struct ScannedRecord {
  RecordNumber Record = 0;
  IndexRecordBytes Bytes{};         // as the file holds them
  std::optional<IndexEntry> Entry;  // none when the record has no route marker
  std::string Key;                  // the entry's key, a continuation's ":" removed
  bool Continuation = false;        // the key ended in ":"
  bool FirstOfKey = false;          // no record before it, or one of another key
  // The entry resolved as a lookup resolves it (with ScanDepth::kRoutes); none when it was not
  // asked for or its route cannot be read.
  std::optional<Route> Resolved;
  std::string Fault;  // why the record could not be decoded or its route not be read
  // A lookup of the key shows this entry: the first entry of its key, and with ScanDepth::kRoutes
  // each further one for as long as the walk goes on (see WalkGoesOnAfter).
  bool Shown = false;
};

enum class ScanDepth {
  kEntries,  // decode the index records only
  kRoutes,   // resolve every entry too: its date, its route text, its meaning
};

// Returns whether the scan goes on to the next record.
using RecordVisitor = std::function<bool(const ScannedRecord&)>;

// Visits index records `first` to `last` in file order (all of them by default), until the
// visitor says to stop.
void ScanIndex(const RouteData& data, ScanDepth depth, const RecordVisitor& visit,
               RecordNumber first = FirstIndexRecord, RecordNumber last = LastIndexRecord);

// A key with every route a lookup of it shows, in the walk's order.
struct ScannedKey {
  std::string Key;
  std::vector<Route> Routes;
};

// Visits every key of the index once, in index order, with the routes a lookup shows for it.
// A record that cannot be decoded or resolved ends the scan with its CodecError, as it would end
// qm170 when a lookup met it.
void ForEachKey(const RouteData& data, const std::function<void(const ScannedKey&)>& visit);

}  // namespace qm

#endif  // QM170_LOOKUP_INDEX_SCAN_H_
