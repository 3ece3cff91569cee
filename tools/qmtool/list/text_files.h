#ifndef QM170_TOOLS_QMTOOL_LIST_TEXT_FILES_H_
#define QM170_TOOLS_QMTOOL_LIST_TEXT_FILES_H_

#include <optional>
#include <string>
#include <vector>

#include "datafile/file_system.h"

namespace qm::tool {

// The longest text qm170 holds, and so the longest line of a text file it shows whole.
inline constexpr size_t LongestTextLine = 32767;

// A text file that an entry of kind "?" names, and the key of that entry.
struct TextFileEntry {
  std::string Key;
  std::string FileName;  // as the entry holds it, trailing blanks removed
};

// The directory in which qm170 looks for the text files of the data file at `data_file_path`:
// the data file's own, since both are QSLMAP followed by the name.
std::string TextDirectoryOf(const std::string& data_file_path);

// The path under which qm170 opens the text file `name` in `directory`: the exact name, or else
// the entry of the directory that differs from it only in letter case; the exact name when
// there is neither.
std::string TextFilePath(const std::string& directory, const std::string& name);

// What is wrong with the file that `entry` names when qm170 looks for it in `directory`: its
// name must be a plain file name (IsPlainFileName), it must be there (under its name, or under
// another letter case as qm170 finds it), be a regular file that can be read, and hold no line
// longer than qm170 keeps. Empty when it is sound. A name that is not plain is never looked up.
std::optional<std::string> TextFileProblem(const std::string& directory,
                                           const TextFileEntry& entry);

// A text file to put beside a list, as qm170 shows it: DOS text with CR LF line ends.
struct NewTextFile {
  std::string Name;
  std::string Bytes;
};

// What became of the text files put beside a list.
struct TextFilesPut {
  std::vector<std::string> Written;
  std::vector<std::string> LeftAsTheyAre;  // there already, in some letter case
};

// Writes each file into `directory` under its name, each as every output is written, unless
// qm170 would find one of that name there already: that one may be the maintainer's own and is
// left as it is.
TextFilesPut PutNewTextFiles(const std::string& directory, const std::vector<NewTextFile>& files);

// The parts of that check, for a reader that takes the file's text into memory itself.
// What is wrong with the name alone, without a look at the disk.
std::optional<std::string> TextFileNameProblem(const TextFileEntry& entry);
// Whether the file is in `directory` under no letter case (its name must be plain).
bool TextFileIsMissing(const std::string& directory, const TextFileEntry& entry);
// What is wrong with the text that `files` hold at `path`: a line longer than qm170 keeps, or a
// fault of reading it.
std::optional<std::string> TextFileContentProblem(FileSystem& files, const std::string& path,
                                                  const TextFileEntry& entry);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LIST_TEXT_FILES_H_
