#ifndef QM170_TOOLS_QMTOOL_COMMON_INPUT_FILE_H_
#define QM170_TOOLS_QMTOOL_COMMON_INPUT_FILE_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/list_fault.h"
#include "datafile/file_system.h"

namespace qm::tool {

// How qmtool reads the files it is given. Only regular files are read, but for the inputs
// read as a stream (InputStream): a directory, FIFO, device or socket is refused when it is
// opened, without waiting on it, and so is a file that cannot be read. Every failure throws
// ToolError naming the file.

// What a file of type `mode` (from stat) is, as messages name it: "a directory", "a FIFO".
const char* FileKindName(mode_t mode);

// The longest line of a route list or a manager list. The longest line either needs is a
// route text of one text block written in escapes, well under this.
inline constexpr size_t LongestListLine = 4096;
// The most text a list may hold: many times what a data file can take.
inline constexpr size_t LongestListText = 16 << 20;

// The bytes of a data file that the program can address (the first 651402), whatever its size.
// `status` learns the type of the file opened (tests stand in for fstat).
std::string ReadDataFileBytes(const std::string& path, const FileStatus& status = fstat);

// A route list or manager list as read: each line longer than LongestListLine stands in
// Text as an empty line, with a fault at its line, so that the others keep their numbers.
// Lines end in LF, CR LF or CR.
struct ListText {
  std::string Text;
  ListFaults Faults;
};

// Reads a list in bounded memory, whatever the length of its lines. Throws when the lines
// kept come to more than LongestListText.
ListText ReadListFile(const std::string& path, const FileStatus& status = fstat);

// The whole of a file of at most `most` bytes; nullopt when it is longer, which is found without
// reading it.
std::optional<std::string> ReadFileOfAtMost(const std::string& path, size_t most);

// Throws, naming `path`, unless it is a regular file that can be opened for reading. Opening
// it never waits, whatever stands at the path.
void RequireReadableFile(const std::string& path);

// An input read from start to end a piece at a time, never whole: a regular file, a pipe or
// FIFO named as the input (as a shell's <(command) names one), or standard input for "-".
// Opening it never waits: a FIFO that no program has open for writing reads as empty. A
// directory, device or socket is refused when it is opened, as a regular-file input refuses
// one; so is standard input when it is a directory. Every failure throws std::runtime_error
// naming the input as it was given.
class InputStream {
 public:
  explicit InputStream(const std::string& name);
  ~InputStream();
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  // Up to `size` bytes; 0 at the end, and from then on.
  size_t Read(char* buffer, size_t size);

  // Once the end is reached: why a pipe, FIFO or standard input gave no byte at all, as a
  // message tells it ("no program had it open for writing"); empty when it gave some, and for
  // a regular file, whose length says as much.
  std::string NothingReadBecause() const;

 private:
  std::string name_;
  int fd_ = -1;
  bool owned_ = true;       // false for standard input, which stays open
  bool stream_ = false;     // a pipe, FIFO or whatever standard input is: not a regular file
  bool no_writer_ = false;  // a FIFO that no program had open for writing
  bool ended_ = false;
  uint64_t bytes_ = 0;
  int held_ = -1;  // a byte read when the FIFO was opened, to be handed out first
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_COMMON_INPUT_FILE_H_
