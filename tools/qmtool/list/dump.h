#ifndef QM170_TOOLS_QMTOOL_DUMP_H_
#define QM170_TOOLS_QMTOOL_DUMP_H_

#include <string>

#include "datafile/file_system.h"
#include "list/route_list.h"

namespace qm::tool {

// Reads a data file back into the list it expresses. The builder's own end entries are left
// out, since building the list adds them again. Each route's line is its index record number.
// Throws ListError when the file cannot be read as the program reads it.
RouteList DumpDataFile(FileSystem& files, const std::string& path);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_DUMP_H_
