#include "common/input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/tool_error.h"
#include "datafile/layout.h"

namespace qm::tool {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw ToolError(FaultKind::kFile, path, reason);
}

// What an input that is no file of its kind is told: "is a directory, not a file: ...".
[[noreturn]] void RefuseKind(const std::string& path, mode_t mode, const char* wanted) {
  Fail(path, std::string("is ") + FileKindName(mode) + ", not a file: name " + wanted);
}

constexpr const char* kRegularFile = "a regular file";
constexpr const char* kStreamInput = "a regular file, a pipe or FIFO, or - for standard input";

// Opens `path` for reading and tells what it is, in `info`. O_NONBLOCK keeps the open of a
// FIFO or device from waiting; the file type is checked on the descriptor itself, so nothing
// can be swapped in between. A socket, which no open(2) opens, is refused as a kind too.
int OpenWithoutWaiting(const std::string& path, struct stat& info, const char* wanted,
                       const FileStatus& status = fstat) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    int error = errno;
    if (error == ENXIO && stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
      RefuseKind(path, info.st_mode, wanted);
    Fail(path, std::strerror(error));
  }
  if (status(fd, &info) != 0) {
    int error = errno;
    close(fd);
    Fail(path, std::strerror(error));
  }
  return fd;
}

// Up to `length` bytes from `fd`; 0 at its end. A descriptor left non-blocking by whoever
// shares it is waited on.
size_t ReadSome(const std::string& path, int fd, char* buffer, size_t length) {
  for (;;) {
    ssize_t n = read(fd, buffer, length);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready = {fd, POLLIN, 0};
      poll(&ready, 1, -1);
      continue;
    }
    if (errno != EINTR) Fail(path, std::string("cannot be read: ") + std::strerror(errno));
  }
}

// A regular file open for reading.
class Input {
 public:
  explicit Input(const std::string& path, const FileStatus& status = fstat) : path_(path) {
    struct stat info;
    fd_ = OpenWithoutWaiting(path, info, kRegularFile, status);
    if (!S_ISREG(info.st_mode)) {
      close(fd_);
      RefuseKind(path, info.st_mode, kRegularFile);
    }
    size_ = info.st_size;
  }
  ~Input() { close(fd_); }
  off_t Size() const { return size_; }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Up to `length` bytes; 0 at the end of the file.
  size_t Read(char* buffer, size_t length) { return ReadSome(path_, fd_, buffer, length); }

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
      // A CR has already ended its line, so an LF right after it is kept but ends no second line.
      // The flag is a member because the pair may be split between two chunks.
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
      // The count goes on past the bound while line_ stops growing, so the fault can give the full
      // length of a line that was never held whole.
      if (++line_length_ <= LongestListLine) line_ += c;
    }
  }

  ListText Finish() {
    // The last line may lack a line end. When nothing follows the last line end, this adds no
    // text.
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
    // Checked before appending, so exactly LongestListText bytes still pass. Bytes of overlong
    // lines don't count.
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

std::string ReadDataFileBytes(const std::string& path, const FileStatus& status) {
  Input input(path, status);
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

ListText ReadListFile(const std::string& path, const FileStatus& status) {
  Input input(path, status);
  BoundedLines lines(path);
  std::string chunk(kChunk, '\0');
  while (size_t n = input.Read(chunk.data(), chunk.size())) lines.Add(chunk.data(), n);
  return lines.Finish();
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

// The constructor does the checking and the destructor closes the file; no byte is read.
void RequireReadableFile(const std::string& path) { Input input(path); }

InputStream::InputStream(const std::string& name) : name_(name) {
  struct stat info;
  if (name == "-") {
    fd_ = STDIN_FILENO;
    owned_ = false;
    if (fstat(fd_, &info) != 0) Fail(name, std::strerror(errno));
    // Whatever standard input is, the user chose it; only a directory cannot be read.
    if (S_ISDIR(info.st_mode)) RefuseKind(name, info.st_mode, kStreamInput);
    stream_ = !S_ISREG(info.st_mode);
    return;
  }
  fd_ = OpenWithoutWaiting(name, info, kStreamInput);
  if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) {
    close(fd_);
    RefuseKind(name, info.st_mode, kStreamInput);
  }
  stream_ = S_ISFIFO(info.st_mode);
  if (!stream_) {
    posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  } else {
    // Read while the open is still non-blocking, a FIFO tells whether a program has it open
    // for writing: with none it ends at once, with one it has a byte or would wait.
    char first;
    ssize_t n;
    do {
      n = read(fd_, &first, 1);
    } while (n < 0 && errno == EINTR);
    if (n == 1) held_ = static_cast<unsigned char>(first);
    no_writer_ = ended_ = n == 0;
  }
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

InputStream::~InputStream() {
  if (owned_) close(fd_);
}

size_t InputStream::Read(char* buffer, size_t size) {
  if (ended_ || size == 0) return 0;
  size_t n = 0;
  if (held_ >= 0) {
    *buffer = static_cast<char>(held_);
    held_ = -1;
    n = 1;
  } else {
    n = ReadSome(name_, fd_, buffer, size);
  }
  ended_ = n == 0;
  bytes_ += n;
  return n;
}

std::string InputStream::NothingReadBecause() const {
  if (!stream_ || !ended_ || bytes_ > 0) return "";
  return no_writer_ ? "no program had it open for writing" : "it ended before its first byte";
}

}  // namespace qm::tool
