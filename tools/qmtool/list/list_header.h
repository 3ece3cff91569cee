#ifndef QM170_TOOLS_QMTOOL_LIST_LIST_HEADER_H_
#define QM170_TOOLS_QMTOOL_LIST_LIST_HEADER_H_

#include <string>
#include <string_view>

#include "list/route_list.h"

namespace qm::tool {

// The header of a list kept in a file of its own, as a maintainer keeps it from issue to issue:
// header lines (header N = TEXT, as dump writes them and build reads them), comments and blank
// lines, and nothing else.
struct ListHeader {
  std::string Lines;  // as written, each ending in LF, to stand first in a list; empty with faults
  ListFaults Faults;  // at the lines of the file; 0: the header as a whole
};

// Reads the header lines of `text`; a route or date line is a fault, and so is every header
// string that build would refuse.
ListHeader ReadListHeader(std::string_view text, const std::string& file_name);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LIST_LIST_HEADER_H_
