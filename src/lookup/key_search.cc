/*
 * Finds the first key not below the prefix by halving the index, then scans forward from there;
 * both steps rely on the keys standing in ascending order.
 */
#include "lookup/key_search.h"

#include "datafile/codec_error.h"
#include "datafile/record_view.h"
#include "lookup/index_scan.h"

namespace qm {

std::vector<std::string> FindKeysStartingWith(const RouteData& data, const std::string& prefix,
                                              size_t limit) {
  IndexView view(data.Files, data.Issue.DataFilePath);
  auto key_of = [&](RecordNumber record) {
    return DecodeIndexRecord(view.Read(record), data.Issue.Bias).EntryKey;
  };
  RecordNumber lower = FirstIndexRecord;
  // One past the end, so that a prefix above every key leaves lower there and the scan visits
  // nothing.
  RecordNumber upper = LastIndexRecord + 1;
  while (lower < upper) {
    RecordNumber middle = lower + (upper - lower) / 2;
    if (key_of(middle) < prefix) {
      lower = middle + 1;
    } else {
      upper = middle;
    }
  }
  std::vector<std::string> keys;
  // The visitor adds a key before it tests the limit, so zero has to be handled here.
  if (limit == 0) return keys;
  ScanIndex(
      data, ScanDepth::kEntries,
      [&](const ScannedRecord& record) {
        if (!record.Fault.empty()) throw CodecError(record.Fault);
        if (record.Entry->EntryKey.compare(0, prefix.size(), prefix) != 0) return false;
        // Equal keys stand together, so comparing with the last one found is enough.
        if (!record.Continuation && (keys.empty() || keys.back() != record.Key))
          keys.push_back(record.Key);
        return keys.size() < limit;
      },
      lower);
  return keys;
}

}  // namespace qm
