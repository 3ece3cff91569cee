/*
 * Picks the path of a data file and loads the issue state from its header, reading either from the
 * disk or from a copy in memory. Both ways go through StartOn, so a bad header is refused with the
 * same messages.
 */
#include "common/data_file.h"

#include "base/fatal_error.h"
#include "common/input_file.h"
#include "lookup/issue_load.h"

namespace qm::tool {

std::string DataFilePathFor(const std::string& data_option, const std::string& qslmap) {
  if (!data_option.empty()) return data_option;
  return DataFilePathIn(qslmap, ServedIssue);
}

IssueState StartOn(FileSystem& files, const std::string& path) {
  IssueState issue;
  issue.DataFilePath = path;
  HeaderFaults faults;
  // A FatalError becomes one more header fault. It is tested before ServesIssue, so that an
  // unreadable header gets its own message.
  try {
    faults = LoadIssue(files, issue);
  } catch (const FatalError&) {
    faults.insert(HeaderFault::kUnreadable);
  }
  if (faults.contains(HeaderFault::kUnreadable))
    throw std::runtime_error(path + ": not a data file: its header cannot be read");
  if (!ServesIssue(faults)) {
    throw std::runtime_error(path + ": not a data file of issue " +
                             std::to_string(issue.IssueNumber) +
                             " (qm170 would call it missing or corrupt)");
  }
  return issue;
}

OpenedDataFile::OpenedDataFile(const std::string& path, Reading reading) {
  if (reading == Reading::kWhole) {
    memory_.Add(path, ReadDataFileBytes(path));
    files_ = &memory_;
  } else {
    // qm170 reads a missing file as empty; a reader says that it is missing.
    RequireReadableFile(path);
    files_ = &disk_;
  }
  // files_ must be set by now, and the copy in memory stands under this same path.
  issue_ = StartOn(*files_, path);
}

}  // namespace qm::tool
