#include "common/data_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/fatal_error.h"
#include "common/input_file.h"
#include "lookup/issue_load.h"

namespace qm::tool {

std::string DataFilePathFor(const std::string& data_option, const std::string& qslmap) {
  if (!data_option.empty()) return data_option;
  return DataFilePathIn(qslmap, ServedIssue);
}

void RefuseMissingDataFile(const std::string& data_option, const std::string& qslmap) {
  if (!data_option.empty()) return;
  std::string path = DataFilePathFor(data_option, qslmap);
  struct stat info;
  if (lstat(path.c_str(), &info) == 0) return;
  int error = errno;
  if (error != ENOENT && error != ENOTDIR) return;
  std::string where =
      qslmap.empty()
          ? "QSLMAP is not set, so the data file was looked for in the current directory; name "
            "it with --data FILE, or set QSLMAP to the directory that holds it"
          : "the data file was looked for as $QSLMAP (" + qslmap +
                ") followed by QM170.OVL; name it with --data FILE";
  throw std::runtime_error(path + ": " + std::strerror(error) + ": " + where);
}

IssueState LoadServedIssue(FileSystem& files, const std::string& path) {
  IssueState issue;
  issue.DataFilePath = path;
  HeaderFaults faults;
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
  issue_ = LoadServedIssue(*files_, path);
}

}  // namespace qm::tool
