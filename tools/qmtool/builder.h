#ifndef QM170_TOOLS_QMTOOL_BUILDER_H_
#define QM170_TOOLS_QMTOOL_BUILDER_H_

#include <cstdint>
#include <vector>

#include "datafile/record_view.h"
#include "route_list.h"

namespace qm::tool {

// The bytes of the data file that `list` describes. Throws ListError naming every line the file
// cannot express.
std::vector<uint8_t> BuildDataFile(const RouteList& list);

// A list shorter than the index is padded with entries of the builder's own: a start entry on
// the first index record followed by continuation entries of it (display shows only the first
// record, and browsing passes over all of them as one key), and an end entry on the last index
// record. Their keys sort before and after every key a list may hold.
struct ListEnds {
  IndexRecordBytes start;
  IndexRecordBytes start_continuation;
  IndexRecordBytes end;
};
ListEnds ListEndsFor(int bias, int current_issue);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_BUILDER_H_
