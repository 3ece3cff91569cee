#ifndef QM170_TOOLS_QMTOOL_COMMON_INPUT_FILE_H_
#define QM170_TOOLS_QMTOOL_COMMON_INPUT_FILE_H_

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/list_fault.h"

namespace qm::tool {

// How qmtool reads the files it is given. Only regular files are read: a directory, FIFO,
// device or socket is refused when it is opened, without waiting on it, and so is a file that
// cannot be read. Every failure throws std::runtime_error naming the file.

// What a file of type `mode` (from stat) is, as messages name it: "a directory", "a FIFO".
const char* FileKindName(mode_t mode);

// The longest line of a route list or a manager list. The longest line either needs is a
// route text of one text block written in escapes, well under this.
inline constexpr size_t LongestListLine = 4096;
// The most text a list may hold: many times what a data file can take.
inline constexpr size_t LongestListText = 16 << 20;

// The bytes of a data file that the program can address (the first 651402), whatever its size.
std::string ReadDataFileBytes(const std::string& path);

// A route list or manager list as read: each line longer than LongestListLine stands in
// Text as an empty line, with a fault at its line, so that the others keep their numbers.
// Lines end in LF, CR LF or CR.
struct ListText {
  std::string Text;
  ListFaults Faults;
};

// Reads a list in bounded memory, whatever the length of its lines. Throws when the lines
// kept come to more than LongestListText.
ListText ReadListFile(const std::string& path);

// The whole of a small file, as a list of at most LongestListText bytes; throws when it is
// longer.
std::string ReadWholeFile(const std::string& path);

// The whole of a file of at most `most` bytes; nullopt when it is longer, which is found without
// reading it.
std::optional<std::string> ReadFileOfAtMost(const std::string& path, size_t most);

// Throws, naming `path`, unless it is a regular file that can be opened for reading. Opening
// it never waits, whatever stands at the path.
void RequireReadableFile(const std::string& path);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_COMMON_INPUT_FILE_H_
