/*
 * Moves one index cursor through the entries of a key: a search places it, and each later step
 * reads the next record, strips its continuation mark and compares the key with the one searched.
 * A match is resolved into a Route; another key, or a route that stops the walk, ends it. Search
 * must come before Next, since a new walk, like one after Browse, counts as ended.
 */
#include "lookup/route_walk.h"

#include "datafile/date_cell.h"
#include "datafile/record_view.h"
#include "lookup/resolve.h"
#include "lookup/rewrite.h"
#include "lookup/search.h"

namespace qm {

bool WalkGoesOnAfter(const Route& route) {
  return route.Kind != RouteKind::kTextFile && route.Record > FirstIndexRecord &&
         route.Record < LastIndexRecord;
}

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
  // The first step uses the entry that the search left in the cursor, so reading starts with the
  // record after it.
  if (started_) ReadRecord(cursor_.CurrentRecord + 1);
  started_ = true;
  if (key_ != cursor_.CurrentEntry.EntryKey) {
    ended_ = true;
    return std::nullopt;
  }
  Route route = ResolveEntry(data_, cursor_.CurrentRecord, cursor_.CurrentEntry, continuation_);
  // Decided before the route is returned, so that the call after a last route reads nothing.
  ended_ = !WalkGoesOnAfter(route);
  return route;
}

void RouteWalk::Browse(BrowseDirection direction, RecordNumber anchor, std::string& query) {
  ended_ = true;
  BrowseStep(data_, direction, anchor, query, cursor_);
}

// Reads `record` into the cursor; a continuation's key loses its ":", so that the walk goes on
// while it equals the key searched.
void RouteWalk::ReadRecord(RecordNumber record) {
  {
    IndexView view(data_.Files, data_.Issue.DataFilePath);
    cursor_.CurrentRecord = record;
    cursor_.CurrentEntry = DecodeIndexRecord(view.Read(record), data_.Issue.Bias);
  }
  continuation_ = TakeContinuationMark(cursor_.CurrentEntry.EntryKey);
}

bool TakeContinuationMark(std::string& key) {
  if (!key.ends_with(':')) return false;
  key.pop_back();
  return true;
}

Route ResolveEntry(const RouteData& data, RecordNumber record, const IndexEntry& entry,
                   bool continuation) {
  Route route;
  route.Record = record;
  route.Kind = entry.EntryKind;
  route.Issue = entry.EntryIssue;
  route.Date = ReadDateCell(data.Files, data.Issue.DataFilePath, entry.EntryIssue);
  route.Current = entry.EntryIssue == data.Issue.IssueNumber;
  route.Key = entry.EntryKey;
  route.ContinuesEntryBefore = continuation;
  route.StoredText = ResolveRoute(data, entry);
  // Must come last: it works from the Kind, Key and StoredText set above.
  InterpretRoute(route);
  return route;
}

}  // namespace qm
