#include "common/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "datafile/layout.h"

namespace qm::tool {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw std::runtime_error(path + ": " + reason);
}

// A regular file open for reading. O_NONBLOCK keeps the open of a FIFO or device from
// waiting; the file type is checked on the descriptor itself, so nothing can be swapped in
// between.
class Input {
 public:
  explicit Input(const std::string& path) : path_(path) {
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) Fail(path, std::strerror(errno));
    struct stat info;
    if (fstat(fd_, &info) != 0) {
      int error = errno;
      close(fd_);
      Fail(path, std::strerror(error));
    }
    if (!S_ISREG(info.st_mode)) {
      close(fd_);
      Fail(path,
           std::string("is ") + FileKindName(info.st_mode) + ", not a file: name a regular file");
    }
    size_ = info.st_size;
  }
  ~Input() { close(fd_); }
  off_t Size() const { return size_; }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Up to `length` bytes; 0 at the end of the file.
  size_t Read(char* buffer, size_t length) {
    for (;;) {
      ssize_t n = read(fd_, buffer, length);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EINTR) Fail(path_, std::string("cannot be read: ") + std::strerror(errno));
    }
  }

 private:
  std::string path_;
  int fd_ = -1;
  off_t size_ = 0;
};

// Splits a list into lines as it is read, keeping each line until it grows past the bound.
class BoundedLines {
 public:
  explicit BoundedLines(const std::string& path) : path_(path) {}

  void Add(const char* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) {
      char c = bytes[i];
      if (after_cr_) {
        after_cr_ = false;
        if (c == '\n') {
          Keep("\n", 1);
          continue;
        }
      }
      if (c == '\n' || c == '\r') {
        EndLine();
        Keep(&c, 1);
        after_cr_ = c == '\r';
        continue;
      }
      if (++line_length_ <= LongestListLine) line_ += c;
    }
  }

  ListText Finish() {
    EndLine();
    return std::move(list_);
  }

 private:
  void EndLine() {
    if (line_length_ > LongestListLine) {
      list_.Faults.Add(line_number_, "this line is " + std::to_string(line_length_) +
                                         " bytes long, and a line of a list holds at most " +
                                         std::to_string(LongestListLine) +
                                         ": is this the list you meant? Break the line or "
                                         "remove it");
    } else {
      Keep(line_.data(), line_.size());
    }
    line_.clear();
    line_length_ = 0;
    ++line_number_;
  }

  void Keep(const char* bytes, size_t length) {
    if (list_.Text.size() + length > LongestListText) {
      Fail(path_, "more than " + std::to_string(LongestListText >> 20) +
                      " MiB of lines, far more than a data file holds: is this the list you "
                      "meant?");
    }
    list_.Text.append(bytes, length);
  }

  std::string path_;
  ListText list_;
  std::string line_;
  size_t line_length_ = 0;
  int line_number_ = 1;
  bool after_cr_ = false;
};

constexpr size_t kChunk = 64 << 10;

}  // namespace

const char* FileKindName(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISREG(mode)) return "a file";
  return "something other than a file";
}

std::string ReadDataFileBytes(const std::string& path) {
  Input input(path);
  std::string bytes(static_cast<size_t>(AddressableEnd), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    size_t n = input.Read(bytes.data() + done, bytes.size() - done);
    if (n == 0) break;
    done += n;
  }
  bytes.resize(done);
  return bytes;
}

ListText ReadListFile(const std::string& path) {
  Input input(path);
  BoundedLines lines(path);
  std::string chunk(kChunk, '\0');
  while (size_t n = input.Read(chunk.data(), chunk.size())) lines.Add(chunk.data(), n);
  return lines.Finish();
}

std::string ReadWholeFile(const std::string& path) {
  Input input(path);
  std::string bytes;
  std::string chunk(kChunk, '\0');
  while (size_t n = input.Read(chunk.data(), chunk.size())) {
    if (bytes.size() + n > LongestListText) {
      Fail(path, "longer than " + std::to_string(LongestListText >> 20) +
                     " MiB, more than qmtool reads of such a file");
    }
    bytes.append(chunk.data(), n);
  }
  return bytes;
}

std::optional<std::string> ReadFileOfAtMost(const std::string& path, size_t most) {
  Input input(path);
  if (static_cast<uint64_t>(input.Size()) > most) return std::nullopt;
  std::string bytes;
  bytes.reserve(static_cast<size_t>(input.Size()));
  std::string chunk(kChunk, '\0');
  // A file that grows while it is read is refused as soon as it passes the bound.
  while (size_t n = input.Read(chunk.data(), chunk.size())) {
    if (bytes.size() + n > most) return std::nullopt;
    bytes.append(chunk.data(), n);
  }
  return bytes;
}

void RequireReadableFile(const std::string& path) { Input input(path); }

}  // namespace qm::tool
