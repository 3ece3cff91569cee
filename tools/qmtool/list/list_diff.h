#ifndef QM170_TOOLS_QMTOOL_LIST_LIST_DIFF_H_
#define QM170_TOOLS_QMTOOL_LIST_LIST_DIFF_H_

// What changed between two issues of a list: the keys added and removed, the keys whose own
// routes changed, the header strings and the issue date. Routes are compared by what they say
// and the date of their issue, as the lookup layer reads them, so that the monthly renumbering,
// which moves every route one issue further back, is no change of a route; it is told apart.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "datafile/header.h"
#include "datafile/memory_file_system.h"
#include "lookup/lookup_state.h"
#include "lookup/route.h"

namespace qm::tool {

// One issue as diff reads it: what its banner shows, and its index as the file holds it, cut
// into keys. The routes of a key are resolved only when they are asked for, so that a diff
// decodes no more than the keys whose records, or the bytes those records point to, differ.
class ListIssue {
 public:
  // A run of index records of one key, its continuation entries included.
  struct KeyRecords {
    std::string Key;
    RecordNumber First = 0;
    RecordNumber End = 0;  // one past the last
  };

  // Reads the whole file of `data` and every record of its index; throws CodecError where a
  // lookup would meet a record that cannot be read.
  explicit ListIssue(const RouteData& data);

  const HeaderStrings& Header() const { return issue_.Header; }
  // The 9 bytes of the current issue's DateCell.
  const std::string& IssueDate() const { return issue_.IssueDate; }
  // Every key, in index order, without the builder's start and end entries. A key whose
  // records stand apart in a file out of order is here once for each run of them.
  const std::vector<KeyRecords>& Keys() const { return keys_; }

  // The routes a lookup of `key` shows, in the walk's order.
  std::vector<Route> RoutesOf(const KeyRecords& key) const;
  // Whether the two runs decode to the same routes: their records and the bytes those point
  // to (the DateCells and the text blocks or call cells of their routes) are the same in both
  // files, and the two issues read them alike.
  bool SameRoutes(const KeyRecords& key, const ListIssue& other, const KeyRecords& other_key) const;
  // For each of `references`, the keys whose routes name it, in index order.
  std::map<std::string, std::vector<std::string>> KeysNaming(
      const std::set<std::string>& references) const;

 private:
  // What the walk over a key needs to know of one index record without resolving it.
  struct IndexedRecord {
    RouteKind Kind = RouteKind::kViaText;
    bool InlineStar = false;   // an inline route with a "*" in it
    int64_t RouteOffset = -1;  // where its text block or call cell lies; -1 for an inline route
    int RouteLength = 0;
  };

  const IndexedRecord& At(RecordNumber record) const;
  // Whether a walk that shows `record` goes on to the next; the walk's own rule.
  static bool WalkGoesOn(RecordNumber record, RouteKind kind);
  bool MayNameReference(RecordNumber record) const;
  Route Resolve(RecordNumber record) const;

  std::shared_ptr<const std::vector<uint8_t>> bytes_;  // the whole file
  // The same bytes, for the lookup layer; opening a file there changes nothing of it.
  mutable MemoryFileSystem files_;
  IssueState issue_;
  std::vector<IndexedRecord> records_;  // index records FirstIndexRecord to LastIndexRecord
  std::vector<KeyRecords> keys_;
};

// Reads the whole index of `data`; throws CodecError where a lookup would meet a record that
// cannot be read.
ListIssue ReadListIssue(const RouteData& data);

enum class KeyChange { kAdded, kRemoved, kChanged };

struct ChangedKey {
  std::string Key;
  KeyChange Change = KeyChange::kChanged;
  std::vector<Route> Before;  // empty for a key added
  std::vector<Route> After;   // empty for a key removed
  // For a changed reference (*CALL): the keys of the newer issue whose routes name it, whose
  // cards the change concerns, in index order.
  std::vector<std::string> NamedBy;
};

// A header string, or the issue date, that differs.
struct ChangedText {
  std::string Name;  // "header N" or "issue date"
  std::string Before;
  std::string After;
};

// Routes that say the same as before and come from an issue of the same date under another
// issue number.
struct Renumbering {
  int Before = 0;
  int After = 0;
  std::string Date;
  int Routes = 0;
};

struct ListDiff {
  std::vector<ChangedText> Texts;       // the header strings in element order, then the date
  std::vector<Renumbering> Renumbered;  // by the issue before, newest first
  std::vector<ChangedKey> Keys;         // in index order

  // Renumbering alone leaves two issues the same.
  bool Same() const { return Texts.empty() && Keys.empty(); }
};

ListDiff CompareIssues(const ListIssue& before, const ListIssue& after);

// The text form: the changed texts, the renumbering in one line, then each key with its
// routes before and after, and a count of the keys.
std::string PrintListDiff(const ListDiff& diff);
// One CSV line per route of a changed key, per changed text and per renumbered issue.
std::string ListDiffCsv(const ListDiff& diff);
std::string ListDiffJson(const ListDiff& diff);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LIST_LIST_DIFF_H_
