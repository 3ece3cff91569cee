#ifndef QM170_TOOLS_QMTOOL_BUILDER_H_
#define QM170_TOOLS_QMTOOL_BUILDER_H_

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "datafile/header_load.h"
#include "datafile/layout.h"
#include "list/route_list.h"

namespace qm::tool {

// The CharBias values a built file may have: the builder needs the blank, the digits, the
// letters and the markers in the alphabet.
inline constexpr int LowestBuildBias = 27;
inline constexpr int HighestBuildBias = 32;

// What a built data file holds.
struct BuildCounts {
  int Keys = 0;
  int Routes = 0;
  int TextBlocks = 0;
  int CallCells = 0;
};

// The bytes of the data file that `list` describes, and what it holds in `counts` when given.
// Throws ListError naming every fault of the list: the lines it could not read and every line
// the file cannot express.
std::vector<uint8_t> BuildDataFile(const RouteList& list, BuildCounts* counts = nullptr);

// A list shorter than the index is padded with entries of the builder's own, whose keys sort
// before and after every key a list may hold. The first index record holds a start entry,
// followed by continuation entries of it: display shows only the first record, and a browse
// step passes over all of them as one key. After the list's keys come an end entry and one
// continuation entry of it on the last record, so that display of the end entry ends on the
// last record and a backward step from there lands on the list's last key. A list with too
// little room for all of this gets the start entry first.
struct ListEnds {
  IndexRecordBytes Start;
  IndexRecordBytes StartContinuation;
  IndexRecordBytes End;
  IndexRecordBytes EndContinuation;
};
ListEnds ListEndsFor(int bias, int current_issue);
// The ends in a file of `header`, when the builder could have written it: header 2 gives the
// current issue and the CharBias is one the builder takes.
std::optional<ListEnds> BuildersEndsIn(const LoadedHeader& header);

// Whether `key` is the key of the builder's start or end entries, which no list may hold, in a
// file of CharBias `bias`. The readers never report these entries as routes.
bool IsListEndKey(std::string_view key, int bias);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_BUILDER_H_
