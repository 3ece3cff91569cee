#ifndef QM170_TOOLS_QMTOOL_LIST_LIST_DIFF_H_
#define QM170_TOOLS_QMTOOL_LIST_LIST_DIFF_H_

// What changed between two issues of a list: the keys added and removed, the keys whose own
// routes changed, the header strings and the issue date. Routes are compared by what they say
// and the date of their issue, as the lookup layer reads them, so that the monthly renumbering,
// which moves every route one issue further back, is no change of a route; it is told apart.

#include <string>
#include <vector>

#include "datafile/header.h"
#include "lookup/index_scan.h"
#include "lookup/lookup_state.h"

namespace qm::tool {

// One issue as diff reads it: what its banner shows, and every key with the routes a lookup of
// it shows, in index order, without the builder's start and end entries.
struct ListIssue {
  HeaderStrings Header;
  std::string IssueDate;  // the 9 bytes of the current issue's DateCell
  std::vector<ScannedKey> Keys;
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
