#ifndef QM170_TOOLS_QMTOOL_TEXT_FILES_H_
#define QM170_TOOLS_QMTOOL_TEXT_FILES_H_

#include <optional>
#include <string>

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

// What is wrong with the file that `entry` names when qm170 looks for it in `directory`: it
// must be there (under its name, or under another letter case as qm170 finds it), be a regular
// file that can be read, and hold no line longer than qm170 keeps. Empty when it is sound.
std::optional<std::string> TextFileProblem(const std::string& directory,
                                           const TextFileEntry& entry);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_TEXT_FILES_H_
