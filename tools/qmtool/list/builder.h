#ifndef QM170_TOOLS_QMTOOL_LIST_BUILDER_H_
#define QM170_TOOLS_QMTOOL_LIST_BUILDER_H_

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "list/list_padding.h"
#include "list/route_list.h"

namespace qm::tool {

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

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LIST_BUILDER_H_
