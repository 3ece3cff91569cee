#ifndef QM170_TOOLS_QMTOOL_DATA_FILE_H_
#define QM170_TOOLS_QMTOOL_DATA_FILE_H_

#include <stdexcept>
#include <string>

#include "datafile/file_system.h"
#include "lookup/lookup_state.h"

namespace qm::tool {

// The data file qmtool's readers look up in: `data_option` when given, otherwise where qm170
// looks for it, `qslmap` + "QM170.OVL" (`qslmap` is the value of QSLMAP, empty when unset).
std::string DataFilePathFor(const std::string& data_option, const std::string& qslmap);

// A data file read whole into memory and started as qm170 starts on it: the issue date, the
// header strings, the issue check and the CharBias.
class LoadedDataFile {
 public:
  // Throws std::runtime_error when the file cannot be read or is no data file of the issue.
  explicit LoadedDataFile(const std::string& path);
  LoadedDataFile(const LoadedDataFile&) = delete;
  LoadedDataFile& operator=(const LoadedDataFile&) = delete;

  RouteData Data() { return RouteData{files_, issue_}; }

 private:
  MemoryFileSystem files_;
  IssueState issue_;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_DATA_FILE_H_
