#include "lookup/search.h"

#include "base/numbers.h"
#include "datafile/record_view.h"

namespace qm {

void SearchIndex(const RouteData& data, const std::string& query, LookupState& state) {
  RecordNumber lower = FirstIndexRecord - 1;
  RecordNumber upper = LastIndexRecord + 1;
  RecordNumber previous_probe = 0;
  state.NotFound = false;
  IndexView view(data.files, data.issue.DataFilePath);
  while (query != state.CurrentEntry.EntryKey) {
    auto probe = static_cast<RecordNumber>(RoundHalfEven((upper - lower) / 2.0 + lower));
    if (probe < FirstIndexRecord) probe = FirstIndexRecord;
    if (probe > LastIndexRecord) probe = LastIndexRecord;
    state.CurrentRecord = probe;
    state.CurrentEntry = DecodeIndexRecord(view.Read(probe), data.issue.Bias);
    if (probe == previous_probe) {
      state.NotFound = true;
      break;
    }
    previous_probe = probe;
    if (query > state.CurrentEntry.EntryKey) lower = probe;
    if (query < state.CurrentEntry.EntryKey) upper = probe;
  }
}

}  // namespace qm
