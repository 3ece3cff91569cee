#include "list/text_files.h"

#include <sys/stat.h>

#include "base/fatal_error.h"
#include "common/atomic_file.h"
#include "datafile/file_system.h"
#include "datafile/text_file.h"

namespace qm::tool {
namespace {

// The path under which qm170 opens `name` in `directory`: the exact name, or else the entry of
// the directory that differs from it only in letter case. Empty when there is neither.
std::string FoundPath(const std::string& directory, const std::string& name) {
  std::string exact = directory + "/" + name;
  struct stat info;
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
  if (slash == 0) return "/";
  return data_file_path.substr(0, slash);
}

namespace {

std::string Named(const TextFileEntry& entry) {
  return entry.Key + " names the text file " + entry.FileName;
}

constexpr const char* kQm170Ends = ", and qm170 ends with \"";

}  // namespace

std::optional<std::string> TextFileNameProblem(const TextFileEntry& entry) {
  if (entry.FileName.find_first_of("*?") != std::string::npos) {
    return Named(entry) + ", a name with a wildcard" + kQm170Ends + kBadFileName +
           "\" when it is looked up: rename the file";
  }
  if (!IsPlainFileName(entry.FileName)) {
    return Named(entry) + ", a name that leads out of the data file's directory (it holds \"/\" " +
           "or \"\\\", or is \".\" or \"..\")" + kQm170Ends + kBadFileName +
           "\" when it is looked up: name a file beside the data file";
  }
  return std::nullopt;
}

bool TextFileIsMissing(const std::string& directory, const TextFileEntry& entry) {
  return FoundPath(directory, entry.FileName).empty();
}

std::optional<std::string> TextFileContentProblem(FileSystem& files, const std::string& path,
                                                  const TextFileEntry& entry) {
  try {
    TextFileReader reader(files.Open(path, MissingFile::kFatal));
    for (int line = 1; !reader.AtEnd(); ++line) {
      reader.ReadLine();
      size_t length = reader.FullLength();
      if (length > LongestTextLine) {
        return Named(entry) + ", whose line " + std::to_string(line) + " has " +
               std::to_string(length) + " characters; qm170 keeps " +
               std::to_string(LongestTextLine) + ": break the line, with CR LF as line ends";
      }
    }
  } catch (const FatalError& error) {
    return Named(entry) + ", but " + path + " cannot be read" + kQm170Ends + error.what() +
           "\" when it is looked up: make it readable";
  }
  return std::nullopt;
}

TextFilesPut PutNewTextFiles(const std::string& directory, const std::vector<NewTextFile>& files) {
  TextFilesPut put;
  for (const NewTextFile& file : files) {
    if (!FoundPath(directory, file.Name).empty()) {
      put.LeftAsTheyAre.push_back(file.Name);
      continue;
    }
    WriteFileAtomically(directory + "/" + file.Name, file.Bytes);
    put.Written.push_back(file.Name);
  }
  return put;
}

std::optional<std::string> TextFileProblem(const std::string& directory,
                                           const TextFileEntry& entry) {
  if (std::optional<std::string> problem = TextFileNameProblem(entry)) return problem;
  std::string path = FoundPath(directory, entry.FileName);
  if (path.empty()) {
    return Named(entry) + ", which is not in " + directory + kQm170Ends + kFileNotFound +
           "\" when it is looked up: put " + entry.FileName +
           " there (or name its directory with --text-dir)";
  }
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return Named(entry) + ", but " + path + " is not a regular file: put the text itself there";
  }
  DiskFileSystem files;
  return TextFileContentProblem(files, path, entry);
}

}  // namespace qm::tool
