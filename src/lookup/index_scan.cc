/*
 * Reads index records in file order and works out for each what a lookup of its key would show.
 * ScanIndex carries two facts from record to record: the key before, and whether a walk would go
 * on past that record. ForEachKey runs on top of it and gathers the shown routes into one entry
 * per key.
 */
#include "lookup/index_scan.h"

#include <algorithm>

#include "datafile/codec_error.h"
#include "datafile/record_view.h"
#include "datafile/six_bit.h"
#include "lookup/route_walk.h"

namespace qm {

void ScanIndex(const RouteData& data, ScanDepth depth, const RecordVisitor& visit,
               RecordNumber first, RecordNumber last) {
  IndexView view(data.Files, data.Issue.DataFilePath);
  ScannedRecord scanned;
  std::optional<std::string> key_before;
  bool walk_goes_on = false;
  for (RecordNumber record = first; record <= last; ++record) {
    scanned = ScannedRecord{};
    scanned.Record = record;
    auto bytes = view.Read(record);
    std::copy(bytes.begin(), bytes.end(), scanned.Bytes.begin());
    try {
      scanned.Entry = DecodeIndexRecord(bytes, data.Issue.Bias);
    } catch (const CodecError& error) {
      scanned.Fault = error.what();
      // No route marker: the record belongs to no key, and a walk does not pass it.
      key_before.reset();
      walk_goes_on = false;
      if (!visit(scanned)) return;
      continue;
    }
    scanned.Key = scanned.Entry->EntryKey;
    scanned.Continuation = TakeContinuationMark(scanned.Key);
    // The first record scanned is compared with an empty optional, so it counts as first of its
    // key even when the scan starts at a continuation.
    scanned.FirstOfKey = scanned.Key != key_before;
    scanned.Shown = scanned.FirstOfKey || walk_goes_on;
    if (depth == ScanDepth::kRoutes) {
      try {
        // Resolved from a copy with the bare key; scanned.Entry keeps the ":" as read.
        IndexEntry entry = *scanned.Entry;
        entry.EntryKey = scanned.Key;
        scanned.Resolved = ResolveEntry(data, record, entry, scanned.Continuation);
      } catch (const CodecError& error) {
        // A BlockRef without its digits: the route cannot be read.
        scanned.Fault = error.what();
      }
    }
    // With kEntries nothing is resolved, so this stays false and only first entries are marked as
    // shown.
    walk_goes_on = scanned.Shown && scanned.Resolved && WalkGoesOnAfter(*scanned.Resolved);
    key_before = scanned.Key;
    if (!visit(scanned)) return;
  }
}

void ForEachKey(const RouteData& data, const std::function<void(const ScannedKey&)>& visit) {
  std::optional<ScannedKey> key;
  ScanIndex(data, ScanDepth::kRoutes, [&](const ScannedRecord& record) {
    // A key is complete only when the next one starts or a record cannot be decoded, so it is
    // handed over before that record's fault is thrown. A route that cannot be read inside the key
    // throws without the key being visited.
    if (key && (!record.Entry || record.FirstOfKey)) {
      visit(*key);
      key.reset();
    }
    if (!record.Fault.empty()) throw CodecError(record.Fault);
    if (!key) key = ScannedKey{record.Key, {}};
    if (record.Shown) key->Routes.push_back(*record.Resolved);
    return true;
  });
  // No later record hands over the last key.
  if (key) visit(*key);
}

}  // namespace qm
