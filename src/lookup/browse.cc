#include "lookup/browse.h"

#include "datafile/record_view.h"

namespace qm {
namespace {

// Reads CurrentRecord into CurrentEntry and gives its key without a continuation's ":".
std::string ReadBrowseKey(const RouteData& data, LookupState& state) {
  {
    IndexView view(data.files, data.issue.DataFilePath);
    state.CurrentEntry = DecodeIndexRecord(view.Read(state.CurrentRecord), data.issue.Bias);
  }
  std::string key = state.CurrentEntry.EntryKey;
  if (!key.empty() && key.back() == ':') key.pop_back();
  return key;
}

}  // namespace

void BrowseStep(const RouteData& data, BrowseDirection direction, RecordNumber anchor,
                std::string& query, LookupState& state) {
  std::string browse_key = query;
  state.CurrentRecord = anchor - 1;
  while (browse_key == query) {
    // Held at the end of the index the step walks toward: there, a text-file entry or an empty
    // key would match again and again, so the walk ends on it.
    bool held = false;
    if (direction == BrowseDirection::kForward) {
      ++state.CurrentRecord;
      if (state.CurrentRecord < FirstIndexRecord) {
        state.CurrentRecord = FirstIndexRecord;
        query.clear();
      }
      if (state.CurrentRecord >= LastIndexRecord) {
        state.CurrentRecord = LastIndexRecord;
        query.clear();
        held = true;
      }
    } else {
      --state.CurrentRecord;
      if (state.CurrentRecord < FirstIndexRecord) {
        state.CurrentRecord = FirstIndexRecord;
        query.clear();
        held = true;
      }
    }
    browse_key = ReadBrowseKey(data, state);
    bool text_file = state.CurrentEntry.EntryKind == "?";
    if (held && (text_file || browse_key.empty())) break;
    if (text_file) query = browse_key;
  }
  query = browse_key;
}

}  // namespace qm
