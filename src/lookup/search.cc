/*
 * Runs the binary search over the data file, with the cursor holding each probe's record and
 * decoded entry in turn.
 */
#include "lookup/search.h"

#include "datafile/record_view.h"

namespace qm {

bool SearchIndex(const RouteData& data, const std::string& query, IndexCursor& cursor) {
  IndexView view(data.Files, data.Issue.DataFilePath);
  if (query == cursor.CurrentEntry.EntryKey) return true;
  return ProbeIndex(query,
                    [&](RecordNumber probe) -> const std::string& {
                      cursor.CurrentRecord = probe;
                      cursor.CurrentEntry = DecodeIndexRecord(view.Read(probe), data.Issue.Bias);
                      // This reference into the cursor lasts only until the next probe.
                      return cursor.CurrentEntry.EntryKey;
                    })
      .Found;
}

}  // namespace qm
