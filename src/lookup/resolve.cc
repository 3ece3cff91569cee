/*
 * Gets an entry's route text from where its kind says it is: in the entry itself, in a text block
 * or in a call cell. Block references count from the base of their own area.
 */
#include "lookup/resolve.h"

#include <algorithm>

#include "datafile/record_view.h"
#include "datafile/text_block.h"

namespace qm {

std::string ResolveRoute(const RouteData& data, const IndexEntry& entry) {
  // An unknown kind gives this text as its route instead of an error.
  if (!entry.EntryKind) return "Rec type unknown";
  switch (SourceOf(*entry.EntryKind)) {
    case RouteSource::kInline:
      return std::string(entry.AfterMarker());
    case RouteSource::kTextBlock: {
      RecordNumber record = TextBlockBase + DecodeBlockRef(entry.AfterMarker(), data.Issue.Bias);
      // Holds a copy, so the view is closed before the text is decoded.
      TextRecordBytes block;
      {
        TextView view(data.Files, data.Issue.DataFilePath);
        auto bytes = view.Read(record);
        std::copy(bytes.begin(), bytes.end(), block.begin());
      }
      return DecodeTextBlock(block);
    }
    case RouteSource::kCallCell: {
      RecordNumber record = CallCellBase + DecodeBlockRef(entry.AfterMarker(), data.Issue.Bias);
      CallView view(data.Files, data.Issue.DataFilePath);
      return DecodeCallCell(view.Read(record), data.Issue.Bias);
    }
  }
  return {};
}

}  // namespace qm
