#ifndef QM170_LOOKUP_ROUTE_WALK_H_
#define QM170_LOOKUP_ROUTE_WALK_H_

// The walk over the entries of a key: one resolved route at a time, from where the search
// stopped. It owns the index cursor that searches, walks and browse steps move.

#include <optional>
#include <string>

#include "lookup/browse.h"
#include "lookup/lookup_state.h"
#include "lookup/route.h"

namespace qm {

// Whether a walk goes on after `route` to the key's next entry: not after a text file, nor from
// the first or the last index record. The walk and the scan of the whole index keep this rule.
bool WalkGoesOnAfter(const Route& route);

// Removes the ":" that marks a continuation entry from its key; true when there was one.
bool TakeContinuationMark(std::string& key);

// Resolves the entry read from index record `record`, its key's ":" already taken: its date,
// its route text, and what the route means. The walk and the scan of the whole index both
// resolve through this.
Route ResolveEntry(const RouteData& data, RecordNumber record, const IndexEntry& entry,
                   bool continuation);

// Looks keys up and walks their entries. Every read opens its view and closes it again: a walk
// reads one IndexView record per further entry, one CallView record per date and at most one
// record to resolve a route. qm170 gives it a QueryFileSystem, so that the views of one query
// share one open of the file and read each part of it once.
class RouteWalk {
 public:
  explicit RouteWalk(RouteData data) : data_(data) {}

  // Searches the index for `query` and starts a walk over its entries; false when the key is
  // absent. When the cursor already stands on the key, nothing is read.
  bool Search(const std::string& query);
  // The next route of the key searched last, or none when its entries end: at another key, on
  // the first or last index record, or after a text-file route.
  std::optional<Route> Next();

  // A browse step from `anchor` (see BrowseStep); the walk is over.
  void Browse(BrowseDirection direction, RecordNumber anchor, std::string& query);

  const std::string& key() const { return key_; }
  const IndexCursor& cursor() const { return cursor_; }

 private:
  void ReadRecord(RecordNumber record);

  RouteData data_;
  IndexCursor cursor_;
  std::string key_;
  bool started_ = false;
  bool ended_ = true;
  bool continuation_ = false;
};

}  // namespace qm

#endif  // QM170_LOOKUP_ROUTE_WALK_H_
