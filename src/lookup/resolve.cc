#include "lookup/resolve.h"

#include "datafile/record_view.h"
#include "datafile/text_block.h"

namespace qm {

void ResolveRoute(const RouteData& data, LookupState& state) {
  const IndexEntry& entry = state.CurrentEntry;
  state.RouteText.clear();
  if (entry.EntryKind == "=") {
    state.RouteText = entry.EntryText.substr(static_cast<size_t>(entry.MarkerPosition));
  } else if (entry.EntryKind == ">") {
    RecordNumber record = TextBlockBase + DecodeBlockRef(entry, data.issue.Bias);
    TextRecordBytes block;
    {
      TextView view(data.files, data.issue.DataFilePath);
      auto bytes = view.Read(record);
      std::copy(bytes.begin(), bytes.end(), block.begin());
    }
    state.RouteText = DecodeTextBlock(block);
  } else if (entry.EntryKind == "<" || entry.EntryKind == "@" || entry.EntryKind == "?") {
    RecordNumber record = CallCellBase + DecodeBlockRef(entry, data.issue.Bias);
    CallView view(data.files, data.issue.DataFilePath);
    state.RouteText = DecodeCallCell(view.Read(record), data.issue.Bias);
  } else {
    state.RouteText = "Rec type unknown";
  }
}

}  // namespace qm
