/*
 * Opens a data file for the readers and refuses one that does not belong to the issue. The
 * constructor first picks the file system, in memory or on disk, and StartOn then reads the date,
 * header and CharBias through it. Failures reach the caller as std::runtime_error with the path in
 * front.
 */
#include "data_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "atomic_file.h"
#include "base/fatal_error.h"
#include "base/numbers.h"
#include "datafile/date_cell.h"
#include "datafile/header_load.h"

namespace qm::tool {

// `qslmap` is joined without a separator, so a directory given there must end in its own.
std::string DataFilePathFor(const std::string& data_option, const std::string& qslmap) {
  if (!data_option.empty()) return data_option;
  return qslmap + "QM" + std::to_string(IssueState().IssueNumber) + ".OVL";
}

IssueState StartOn(FileSystem& files, const std::string& path) {
  IssueState issue;
  issue.DataFilePath = path;
  std::string issue_number = std::to_string(issue.IssueNumber);
  try {
    issue.IssueDate = ReadDateCell(files, path, issue.IssueNumber);
    TextView view(files, path);
    issue.Header = LoadHeaderStrings(view);
  } catch (const FatalError&) {
    throw std::runtime_error(path + ": not a data file: its header cannot be read");
  }
  const HeaderStrings& h = issue.Header;
  // Both copies of the issue number must agree with each other and with the expected issue.
  if (h[2] != h[17] || h[2] != issue_number) {
    throw std::runtime_error(path + ": not a data file of issue " + issue_number +
                             " (qm170 would call it missing or corrupt)");
  }
  issue.Bias = static_cast<CharBias>(NumericValue(h[15]));
  return issue;
}

OpenedDataFile::OpenedDataFile(const std::string& path, Reading reading) {
  if (reading == Reading::kWhole) {
    memory_.Add(path, ReadWholeFile(path));
    files_ = &memory_;
  } else {
    // qm170 reads a missing file as empty; a reader says that it is missing.
    int descriptor = open(path.c_str(), O_RDONLY);
    if (descriptor < 0) throw std::runtime_error(path + ": " + std::strerror(errno));
    // The descriptor only proved that the file opens; reading goes through disk_.
    close(descriptor);
    files_ = &disk_;
  }
  issue_ = StartOn(*files_, path);
}

}  // namespace qm::tool
