#include "lookup/browse.h"

#include "datafile/record_view.h"

namespace qm {
namespace {

// Reads CurrentRecord into CurrentEntry and gives its key without a continuation's ":".
std::string ReadBrowseKey(const RouteData& data, IndexCursor& cursor) {
  {
    IndexView view(data.Files, data.Issue.DataFilePath);
    cursor.CurrentEntry = DecodeIndexRecord(view.Read(cursor.CurrentRecord), data.Issue.Bias);
  }
  std::string key = cursor.CurrentEntry.EntryKey;
  if (!key.empty() && key.back() == ':') key.pop_back();
  return key;
}

}  // namespace

void BrowseStep(const RouteData& data, BrowseDirection direction, RecordNumber anchor,
                std::string& query, IndexCursor& cursor) {
  std::string browse_key = query;
  cursor.CurrentRecord = anchor - 1;
  while (browse_key == query) {
    // Held at the end of the index the step walks toward: there, a text-file entry or an empty
    // key would match again and again, so the walk ends on it.
    bool held = false;
    if (direction == BrowseDirection::kForward) {
      ++cursor.CurrentRecord;
      if (cursor.CurrentRecord < FirstIndexRecord) {
        cursor.CurrentRecord = FirstIndexRecord;
        query.clear();
      }
      if (cursor.CurrentRecord >= LastIndexRecord) {
        cursor.CurrentRecord = LastIndexRecord;
        query.clear();
        held = true;
      }
    } else {
      --cursor.CurrentRecord;
      if (cursor.CurrentRecord < FirstIndexRecord) {
        cursor.CurrentRecord = FirstIndexRecord;
        query.clear();
        held = true;
      }
    }
    browse_key = ReadBrowseKey(data, cursor);
    bool text_file = cursor.CurrentEntry.EntryKind == RouteKind::kTextFile;
    if (held && (text_file || browse_key.empty())) break;
    if (text_file) query = browse_key;
  }
  query = browse_key;
}

}  // namespace qm
