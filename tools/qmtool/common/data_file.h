#ifndef QM170_TOOLS_QMTOOL_DATA_FILE_H_
#define QM170_TOOLS_QMTOOL_DATA_FILE_H_

#include <stdexcept>
#include <string>

#include "datafile/file_system.h"
#include "datafile/memory_file_system.h"
#include "lookup/lookup_state.h"

namespace qm::tool {

// The data file qmtool's readers look up in: `data_option` when given, otherwise where qm170
// looks for it, `qslmap` + "QM170.OVL" (`qslmap` is the value of QSLMAP, empty when unset).
std::string DataFilePathFor(const std::string& data_option, const std::string& qslmap);

// What qm170's start-up takes from the data file at `path`: the issue date, the header strings
// and the CharBias. Throws std::runtime_error when the file is no data file of the issue.
IssueState StartOn(FileSystem& files, const std::string& path);

// How a reader reads the data file.
enum class Reading {
  kRecordByRecord,  // as qm170 does: the few records a lookup needs, each from the disk
  kWhole,           // read once into memory: for readers of every record
};

// A data file, started on as qm170 starts.
class OpenedDataFile {
 public:
  // Throws std::runtime_error when the file cannot be read or is no data file of the issue.
  OpenedDataFile(const std::string& path, Reading reading);
  OpenedDataFile(const OpenedDataFile&) = delete;
  OpenedDataFile& operator=(const OpenedDataFile&) = delete;

  RouteData Data() { return RouteData{*files_, issue_}; }

 private:
  DiskFileSystem disk_;
  MemoryFileSystem memory_;
  FileSystem* files_;
  IssueState issue_;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_DATA_FILE_H_
