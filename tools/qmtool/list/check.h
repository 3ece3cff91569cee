#ifndef QM170_TOOLS_QMTOOL_LIST_CHECK_H_
#define QM170_TOOLS_QMTOOL_LIST_CHECK_H_

#include <set>
#include <string>
#include <vector>

#include "datafile/file_system.h"
#include "list/text_files.h"

namespace qm::tool {

// What check found in a data file.
struct CheckReport {
  std::vector<std::string> Problems;     // one line each; empty when the file is sound
  int Records = 0;                       // index records read
  int Keys = 0;                          // keys of the list, without the builder's own ends
  std::vector<TextFileEntry> TextFiles;  // the files that entries of kind "?" name
  std::set<std::string> KeyNames;        // the keys counted in Keys
};

// Reads a data file as qm170 does and reports every problem it has. Every key is looked up with
// the program's own index search.
CheckReport CheckDataFileAndCount(FileSystem& files, const std::string& path);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LIST_CHECK_H_
