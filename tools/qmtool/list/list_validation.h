#ifndef QM170_TOOLS_QMTOOL_LIST_LIST_VALIDATION_H_
#define QM170_TOOLS_QMTOOL_LIST_LIST_VALIDATION_H_

// What a route list asks that a data file cannot express, each fault at the line that asks it.
// The builder lays the records out and asks these checks at each step; what they find is
// thrown as one ListError before anything is written.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/list_fault.h"
#include "list/route_list.h"

namespace qm::tool {

// A marker and the three BlockRef digits follow the key of a route kept outside the entry.
inline constexpr size_t kLongestReferencedKey = IndexTextLength - 4;

// Every character of `text` lies in the six-bit alphabet that starts at code `bias`.
bool InAlphabet(std::string_view text, int bias);
// `text` fits a call cell of that alphabet.
bool FitsCallCell(std::string_view text, int bias);

// The routes of each key in the order written, the keys in index order.
using KeyGroups = std::vector<std::vector<const ListedRoute*>>;

// One index record to be written.
struct IndexEntry {
  std::string Key;                      // as stored: continuation entries end in ":"
  const ListedRoute* Source = nullptr;  // the route it shows
  int Issue = 0;
  char Marker = '=';
  std::string Text;  // the "=" text, or the text of the block or cell
  int BlockRef = 0;
};

// What the header says that the layout goes by.
struct HeaderFacts {
  int CurrentIssue = 0;
  bool HasCurrentIssue = false;  // header 2 names the issue qm170 serves
  int Bias = 0;
};

// The faults of the list's header strings, at the lines that give them (0: the header as a
// whole): what the file cannot hold and what qm170 would refuse. build reports them among the
// others; import checks a header file with them.
ListFaults ListHeaderFaults(const RouteList& list);

class ListValidation {
 public:
  // Starts with the faults of the lines the list could not read.
  explicit ListValidation(const RouteList& list) : list_(list), faults_(list.Faults) {}

  // Throws at once when the CharBias is unusable: keys and route texts can only be judged in the
  // file's alphabet.
  HeaderFacts CheckHeader();
  // Each key, and a text-file route alone among its key's routes.
  void CheckKeys(const KeyGroups& groups);
  // A key with continuation entries K: needs every record between K and K: to be its own.
  void CheckAdjacency(const KeyGroups& groups);
  void CheckReferences(const KeyGroups& groups);
  void CheckDuplicates(const std::vector<const ListedRoute*>& group);
  void CheckIssueDated(const ListedRoute& route, int issue);
  // Whether the file can hold `route`'s text where `entry` keeps it; a text it cannot hold at
  // all gives false.
  bool CheckPlacement(const ListedRoute& route, const IndexEntry& entry);
  void CheckTextBlockNumber(const IndexEntry& entry);
  void CheckCallCellNumber(const IndexEntry& entry);
  // The entries and the list's ends within the index: `count` entries, of which `entries` holds
  // the first, every one while they fit and one more when they do not.
  void CheckIndexRoom(const KeyGroups& groups, const std::vector<IndexEntry>& entries,
                      size_t count);

  // Throws the ListError naming every fault found so far.
  void ThrowIfFailed() const;

 private:
  void Fault(int line, std::string message) { faults_.Add(line, std::move(message)); }
  void CheckKey(const std::string& key, const ListedRoute& route);

  const RouteList& list_;
  ListFaults faults_;
  HeaderFacts header_;
  std::set<int> undated_issues_;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LIST_LIST_VALIDATION_H_
