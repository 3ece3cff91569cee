/*
 * Opens the data file for the commands and turns what goes wrong into a ToolError that names the
 * path. OpenedDataFile chooses between memory and disk, then has LoadServedIssue read the header
 * through that choice and keeps the resulting issue state for Data(). The remaining functions word
 * the faults: a default file that is not there, damaged bytes, and a file that can no longer be
 * read.
 */
#include "common/data_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "lookup/issue_load.h"

namespace qm::tool {

void DataFileOption(CLI::App& command, std::string& data_file) {
  command
      .add_option("--data", data_file,
                  "the data file (default: $QSLMAP followed by QM170.OVL, as qm170 finds it)")
      ->type_name("FILE");
}

void RefuseMissingDataFile(const std::string& data_option, const CommandIo& io) {
  if (!data_option.empty()) return;
  std::string path = io.DataFilePath(data_option);
  struct stat info;
  // lstat does not follow links, so a dangling symbolic link counts as present and is left for the
  // opening to report.
  if (lstat(path.c_str(), &info) == 0) return;
  // Copied at once, because building the strings below may change errno.
  int error = errno;
  if (error != ENOENT && error != ENOTDIR) return;
  std::string where =
      io.QslMap().empty()
          ? "QSLMAP is not set, so the data file was looked for in the current directory; name "
            "it with --data FILE, or set QSLMAP to the directory that holds it"
          : "the data file was looked for as $QSLMAP (" + io.QslMap() +
                ") followed by QM170.OVL; name it with --data FILE";
  throw ToolError(FaultKind::kFile, path, std::strerror(error), where);
}

IssueState LoadServedIssue(FileSystem& files, const std::string& path) {
  IssueState issue;
  issue.DataFilePath = path;
  HeaderFaults faults;
  try {
    faults = LoadIssue(files, issue);
  } catch (const FatalError&) {
    // When LoadIssue throws, faults was never assigned, so this becomes its one entry and the test
    // below reports both cases alike.
    faults.insert(HeaderFault::kUnreadable);
  }
  if (faults.contains(HeaderFault::kUnreadable))
    throw ToolError(FaultKind::kFile, path, "not a data file: its header cannot be read");
  if (!ServesIssue(faults)) {
    throw ToolError(FaultKind::kFile, path,
                    "not a data file of issue " + std::to_string(issue.IssueNumber) +
                        " (qm170 would call it missing or corrupt)");
  }
  return issue;
}

ToolError DamagedDataFile(const std::string& path, const CodecError& fault) {
  return ToolError(FaultKind::kDamaged, path,
                   std::string("damaged: ") + fault.what() + ", where qm170 would stop with \"" +
                       kIllegalFunctionCall + "\"",
                   "qmtool check " + path + " tells more");
}

ToolError UnreadableDataFile(const std::string& path, const FatalError& fault) {
  return ToolError(FaultKind::kFile, path,
                   std::string("cannot be read as qm170 reads it: ") + fault.what());
}

OpenedDataFile::OpenedDataFile(const InputOpener& inputs, const std::string& path,
                               Reading reading) {
  if (reading == Reading::kWhole) {
    // Stored under the very path that LoadServedIssue looks up below.
    memory_.Add(path, inputs.DataFileBytes(path));
    files_ = &memory_;
  } else {
    // qm170 reads a missing file as empty; a reader says that it is missing.
    inputs.RequireFile(path);
    files_ = &disk_;
  }
  // files_ must be set by now; it points into this object, so a copy would still refer to the
  // original's member.
  issue_ = LoadServedIssue(*files_, path);
}

}  // namespace qm::tool
