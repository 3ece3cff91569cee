#ifndef QM170_DATAFILE_FILE_SYSTEM_H_
#define QM170_DATAFILE_FILE_SYSTEM_H_

// The FileSystem seam: files read from the disk or, for qmtool and the tests, from memory
// (datafile/memory_file_system.h).

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace qm {

// A file opened for reading.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Copies up to `length` bytes from `offset` into `buffer`; returns how many there were
  // (fewer at the end of the file). Throws FatalError on a read error.
  virtual size_t ReadAt(int64_t offset, uint8_t* buffer, size_t length) = 0;
};

// What a missing file means to the one opening it.
enum class MissingFile {
  kReadsAsEmpty,  // the data file: a missing file reads as zero bytes
  kFatal,         // a text file: "File not found"
};

// Where the program's files come from: the disk, or bytes in memory for tests and fuzzing.
// The program only ever reads.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens `path` for reading; failures throw FatalError with the closest message.
  virtual std::unique_ptr<ReadableFile> Open(const std::string& path, MissingFile missing) = 0;
};

// Learns the type and size of an open file as fstat(2) does. Tests stand in for it to have a
// plain file taken for a device, so that no test needs a device of its own.
using FileStatus = std::function<int(int fd, struct stat* info)>;

// The real file system. A text file whose exact name is missing is looked for in its directory
// ignoring letter case, since the lists come from a system whose names ignore case.
class DiskFileSystem : public FileSystem {
 public:
  explicit DiskFileSystem(FileStatus status = fstat) : status_(std::move(status)) {}
  std::unique_ptr<ReadableFile> Open(const std::string& path, MissingFile missing) override;

 private:
  FileStatus status_;
};

// The path of another entry of `path`'s directory whose name equals its last part ignoring
// case, or "" when there is none. The exact name itself never counts: it is known to be
// missing (a dangling link is an entry too). Several matches: the first in byte order, so the
// choice is stable.
std::string FindOtherCase(const std::string& path);

}  // namespace qm

#endif  // QM170_DATAFILE_FILE_SYSTEM_H_
