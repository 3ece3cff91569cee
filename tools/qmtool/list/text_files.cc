/*
 * Works out where the text file of an entry lies and whether it can be shown. TextFileProblem
 * checks in a fixed order and returns the first problem found: a wildcard in the name, no such
 * file, not a regular file, a line that is too long or a failure to read. FoundPath serves both
 * this check and TextFilePath, so the two agree on which file is meant.
 */
#include "list/text_files.h"

#include <sys/stat.h>

#include "base/fatal_error.h"
#include "datafile/file_system.h"
#include "datafile/text_file.h"

namespace qm::tool {
namespace {

// The path under which qm170 opens `name` in `directory`: the exact name, or else the entry of
// the directory that differs from it only in letter case. Empty when there is neither.
std::string FoundPath(const std::string& directory, const std::string& name) {
  std::string exact = directory + "/" + name;
  struct stat info;
  // lstat does not follow links, so a link with the exact name is taken even if its target is
  // gone; the stat in TextFileProblem then turns it down.
  if (lstat(exact.c_str(), &info) == 0) return exact;
  return FindOtherCase(exact);
}

}  // namespace

std::string TextFilePath(const std::string& directory, const std::string& name) {
  std::string found = FoundPath(directory, name);
  return found.empty() ? directory + "/" + name : found;
}

std::string TextDirectoryOf(const std::string& data_file_path) {
  size_t slash = data_file_path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/QM170.OVL" the slash is at 0, and cutting there would leave an empty directory name.
  if (slash == 0) return "/";
  return data_file_path.substr(0, slash);
}

std::optional<std::string> TextFileProblem(const std::string& directory,
                                           const TextFileEntry& entry) {
  const std::string named = entry.Key + " names the text file " + entry.FileName;
  const std::string ends = ", and qm170 ends with \"";
  if (entry.FileName.find_first_of("*?") != std::string::npos) {
    return named + ", a name with a wildcard" + ends + kBadFileName +
           "\" when it is looked up: rename the file";
  }
  std::string path = FoundPath(directory, entry.FileName);
  if (path.empty()) {
    return named + ", which is not in " + directory + ends + kFileNotFound +
           "\" when it is looked up: put " + entry.FileName +
           " there (or name its directory with --text-dir)";
  }
  struct stat info;
  // This comes before the file is opened, since opening a pipe that has no writer would block.
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return named + ", but " + path + " is not a regular file: put the text itself there";
  }
  try {
    DiskFileSystem files;
    TextFileReader reader(files.Open(path, MissingFile::kFatal));
    for (int line = 1; !reader.AtEnd(); ++line) {
      reader.ReadLine();
      size_t length = reader.FullLength();
      // The length compared is that of the full line, so a line of 32767 characters passes and one
      // of 32768 is reported.
      if (length > LongestTextLine) {
        return named + ", whose line " + std::to_string(line) + " has " + std::to_string(length) +
               " characters; qm170 keeps " + std::to_string(LongestTextLine) +
               ": break the line, with CR LF as line ends";
      }
    }
  } catch (const FatalError& error) {
    return named + ", but " + path + " cannot be read" + ends + error.what() +
           "\" when it is looked up: make it readable";
  }
  return std::nullopt;
}

}  // namespace qm::tool
