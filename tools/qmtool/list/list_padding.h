#ifndef QM170_TOOLS_QMTOOL_LIST_LIST_PADDING_H_
#define QM170_TOOLS_QMTOOL_LIST_LIST_PADDING_H_

#include <optional>

#include "common/list_ends.h"
#include "datafile/header.h"
#include "datafile/header_load.h"
#include "datafile/layout.h"

namespace qm::tool {

// The CharBias values a built file may have: the builder needs the blank, the digits, the
// letters and the markers in the alphabet.
inline constexpr int LowestBuildBias = 27;
inline constexpr int HighestBuildBias = 32;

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

// The current issue that the header's issue number names: a number from 0 to 255 in plain
// digits, as an entry's issue reads in decimal. Empty when the element is anything else.
std::optional<int> CurrentIssueOf(const HeaderStrings& header);

// The ends in a file of `header`, when the builder could have written it: the header gives the
// current issue and the CharBias is one the builder takes.
std::optional<ListEnds> BuildersEndsIn(const LoadedHeader& header);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LIST_LIST_PADDING_H_
