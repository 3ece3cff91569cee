#ifndef QM170_TOOLS_QMTOOL_COMMON_DATA_FILE_H_
#define QM170_TOOLS_QMTOOL_COMMON_DATA_FILE_H_

#include <CLI/CLI.hpp>
#include <string>

#include "base/fatal_error.h"
#include "common/command_io.h"
#include "common/tool_error.h"
#include "datafile/codec_error.h"
#include "datafile/file_system.h"
#include "datafile/memory_file_system.h"
#include "lookup/lookup_state.h"

namespace qm::tool {

// The --data option of every command that reads the data file.
void DataFileOption(CLI::App& command, std::string& data_file);

// Throws ToolError when the data file was not named with --data and nothing is where qm170
// would look for it, saying where that is ($QSLMAP followed by QM170.OVL, or without QSLMAP
// the current directory) and how to name the file.
void RefuseMissingDataFile(const std::string& data_option, const CommandIo& io);

// What qm170's start-up takes from the data file at `path`: the issue date, the header strings
// and the CharBias. Throws ToolError when the file is no data file of the issue.
IssueState LoadServedIssue(FileSystem& files, const std::string& path);

// The fault of the data file at `path` whose bytes did not decode where a command read them:
// what is damaged, where, and that check tells more; the same in every command.
ToolError DamagedDataFile(const std::string& path, const CodecError& fault);
// The fault of the data file at `path` that stopped being readable while it was read.
ToolError UnreadableDataFile(const std::string& path, const FatalError& fault);

// Runs `reading`, which reads the data file at `path`; what its bytes or the disk fail with is
// thrown as the ToolError that names the file.
template <typename Reading>
auto ReadingDataFile(const std::string& path, Reading reading) {
  try {
    return reading();
  } catch (const CodecError& fault) {
    throw DamagedDataFile(path, fault);
  } catch (const FatalError& fault) {
    throw UnreadableDataFile(path, fault);
  }
}

// How a reader reads the data file.
enum class Reading {
  kRecordByRecord,  // as qm170 does: the few records a lookup needs, each from the disk
  kWhole,           // read once into memory: for readers of every record
};

// A data file, started on as qm170 starts.
class OpenedDataFile {
 public:
  // Throws ToolError when the file cannot be read or is no data file of the issue.
  OpenedDataFile(const InputOpener& inputs, const std::string& path, Reading reading);
  OpenedDataFile(const OpenedDataFile&) = delete;
  OpenedDataFile& operator=(const OpenedDataFile&) = delete;

  RouteData Data() { return RouteData{*files_, issue_}; }
  const std::string& Path() const { return issue_.DataFilePath; }

 private:
  DiskFileSystem disk_;
  MemoryFileSystem memory_;
  FileSystem* files_;
  IssueState issue_;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_COMMON_DATA_FILE_H_
