#ifndef QM170_LOOKUP_ROUTE_WALK_H_
#define QM170_LOOKUP_ROUTE_WALK_H_

// The walk over the entries of a key: one resolved route at a time, from where the search
// stopped. It owns the index cursor that searches, walks and browse steps move.

#include <optional>
#include <string>

#include "lookup/browse.h"
#include "lookup/lookup_state.h"

namespace qm {

// One entry of a key, resolved.
struct Route {
  RecordNumber Record = 0;              // its index record
  std::optional<RouteKind> Kind;        // none only before the index was ever read
  int Issue = 0;                        // the issue it comes from
  std::string Date;                     // that issue's DateCell, 9 bytes as stored
  std::string Key;                      // the entry's key, a continuation's ":" removed
  bool ContinuesEntryBefore = false;    // a continuation entry of the key walked
  std::string StoredText;               // the route text as the file holds it
  std::string Text;                     // as shown; for a text file, its name as stored
  std::optional<std::string> FollowUp;  // the "*" reference the route names
};

// Looks keys up and walks their entries. Every read opens its view and closes it again: a walk
// reads one IndexView record per further entry, one CallView record per date and at most one
// record to resolve a route.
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

  // Reads index record `record` on its own and resolves it; a key ending in ":" counts as a
  // continuation. For readers of a whole file.
  Route RouteAt(RecordNumber record);

  const std::string& key() const { return key_; }
  const IndexCursor& cursor() const { return cursor_; }

 private:
  void ReadRecord(RecordNumber record);
  Route Resolve();

  RouteData data_;
  IndexCursor cursor_;
  std::string key_;
  bool started_ = false;
  bool ended_ = true;
  bool continuation_ = false;
};

}  // namespace qm

#endif  // QM170_LOOKUP_ROUTE_WALK_H_
