#ifndef QM170_TOOLS_QMTOOL_CHECK_H_
#define QM170_TOOLS_QMTOOL_CHECK_H_

#include <string>
#include <vector>

#include "datafile/file_system.h"

namespace qm::tool {

// Reads a data file as qm170 does and lists every problem it has, one line each; empty when the
// file is sound. Every key is looked up with the program's own index search.
std::vector<std::string> CheckDataFile(FileSystem& files, const std::string& path);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_CHECK_H_
