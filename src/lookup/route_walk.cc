#include "lookup/route_walk.h"

#include "datafile/date_cell.h"
#include "datafile/record_view.h"
#include "lookup/resolve.h"
#include "lookup/rewrite.h"
#include "lookup/search.h"

namespace qm {

bool RouteWalk::Search(const std::string& query) {
  key_ = query;
  bool found = SearchIndex(data_, query, cursor_);
  started_ = false;
  ended_ = !found;
  continuation_ = false;
  return found;
}

std::optional<Route> RouteWalk::Next() {
  if (ended_) return std::nullopt;
  if (started_) {
    if (cursor_.CurrentRecord >= LastIndexRecord || cursor_.CurrentRecord <= FirstIndexRecord) {
      ended_ = true;
      return std::nullopt;
    }
    ReadRecord(cursor_.CurrentRecord + 1);
  }
  started_ = true;
  if (key_ != cursor_.CurrentEntry.EntryKey) {
    ended_ = true;
    return std::nullopt;
  }
  Route route = Resolve();
  // A text file ends the lookup: no later entry of the key is shown.
  if (route.Kind == RouteKind::kTextFile) ended_ = true;
  return route;
}

void RouteWalk::Browse(BrowseDirection direction, RecordNumber anchor, std::string& query) {
  ended_ = true;
  BrowseStep(data_, direction, anchor, query, cursor_);
}

Route RouteWalk::RouteAt(RecordNumber record) {
  ended_ = true;
  ReadRecord(record);
  return Resolve();
}

// Reads `record` into the cursor; a continuation's key loses its ":", so that the walk goes on
// while it equals the key searched.
void RouteWalk::ReadRecord(RecordNumber record) {
  {
    IndexView view(data_.Files, data_.Issue.DataFilePath);
    cursor_.CurrentRecord = record;
    cursor_.CurrentEntry = DecodeIndexRecord(view.Read(record), data_.Issue.Bias);
  }
  std::string& key = cursor_.CurrentEntry.EntryKey;
  continuation_ = key.ends_with(':');
  if (continuation_) key.pop_back();
}

Route RouteWalk::Resolve() {
  const IndexEntry& entry = cursor_.CurrentEntry;
  Route route;
  route.Record = cursor_.CurrentRecord;
  route.Kind = entry.EntryKind;
  route.Issue = entry.EntryIssue;
  route.Date = ReadDateCell(data_.Files, data_.Issue.DataFilePath, entry.EntryIssue);
  route.Key = entry.EntryKey;
  route.ContinuesEntryBefore = continuation_;
  route.StoredText = ResolveRoute(data_, entry);
  if (route.Kind == RouteKind::kTextFile) {
    route.Text = route.StoredText;
  } else {
    route.Text = RewriteRoute(route.StoredText);
    route.FollowUp = FollowUpReference(route.Text);
  }
  return route;
}

}  // namespace qm
