/*
 * Bisects the index, whose keys must ascend in string order, and leaves the last entry read in the
 * cursor, found or not.
 */
#include "lookup/search.h"

#include "base/numbers.h"
#include "datafile/record_view.h"

namespace qm {

bool SearchIndex(const RouteData& data, const std::string& query, IndexCursor& cursor) {
  RecordNumber lower = FirstIndexRecord - 1;
  RecordNumber upper = LastIndexRecord + 1;
  RecordNumber previous_probe = 0;
  IndexView view(data.Files, data.Issue.DataFilePath);
  while (query != cursor.CurrentEntry.EntryKey) {
    auto probe = static_cast<RecordNumber>(RoundHalfEven((upper - lower) / 2.0 + lower));
    if (probe < FirstIndexRecord) probe = FirstIndexRecord;
    if (probe > LastIndexRecord) probe = LastIndexRecord;
    cursor.CurrentRecord = probe;
    cursor.CurrentEntry = DecodeIndexRecord(view.Read(probe), data.Issue.Bias);
    // A repeated probe means the bounds can narrow no further: for a key below the first, 22, 20,
    // 18 and 18 again end the search.
    if (probe == previous_probe) return false;
    previous_probe = probe;
    if (query > cursor.CurrentEntry.EntryKey) lower = probe;
    if (query < cursor.CurrentEntry.EntryKey) upper = probe;
  }
  return true;
}

}  // namespace qm
