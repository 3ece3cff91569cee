#include "datafile/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/fatal_error.h"

namespace qm {
namespace {

class DiskFile : public ReadableFile {
 public:
  DiskFile(int fd, int64_t size) : fd_(fd), size_(size) {}
  ~DiskFile() override { close(fd_); }
  DiskFile(const DiskFile&) = delete;
  DiskFile& operator=(const DiskFile&) = delete;

  size_t ReadAt(int64_t offset, uint8_t* buffer, size_t length) override {
    // The size seen at the open spares the read that would only find the end of the file.
    if (offset >= size_) return 0;
    size_t wanted = std::min(length, static_cast<size_t>(size_ - offset));
    size_t done = 0;
    while (done < wanted) {
      ssize_t n = pread(fd_, buffer + done, wanted - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw FatalError(kDeviceIoError);
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  }

 private:
  int fd_;
  int64_t size_;
};

// A file that is not there, read as zero bytes.
class EmptyFile : public ReadableFile {
 public:
  size_t ReadAt(int64_t, uint8_t*, size_t) override { return 0; }
};

std::string DirectoryPart(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

const char* MessageForErrno(int error) {
  switch (error) {
    case ENOTDIR:
    case ELOOP:
    case ENOENT:
      return kPathNotFound;
    case EACCES:
    case EPERM:
      return kPermissionDenied;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENAMETOOLONG:
      return kBadFileName;
    case EIO:
      return kDeviceIoError;
    default:
      return kPathFileAccessError;
  }
}

// Opens `path` if it is a regular file; nullptr with errno set when the open fails. Anything
// else that exists (a directory, FIFO, device or socket) is "Path/File access error".
// O_NONBLOCK keeps the open of a FIFO or device from waiting; it changes nothing for the reads
// of a regular file.
std::unique_ptr<ReadableFile> OpenRegularFile(const std::string& path, const FileStatus& status) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat info;
  if (status(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    throw FatalError(kPathFileAccessError);
  }
  return std::make_unique<DiskFile>(fd, static_cast<int64_t>(info.st_size));
}

}  // namespace

std::string FindOtherCase(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  DIR* dir = opendir(DirectoryPart(path).c_str());
  if (dir == nullptr) return "";
  std::string best;
  while (dirent* entry = readdir(dir)) {
    std::string candidate = entry->d_name;
    if (candidate != name && SameIgnoringCase(candidate, name) &&
        (best.empty() || candidate < best)) {
      best = candidate;
    }
  }
  closedir(dir);
  return best.empty() ? "" : prefix + best;
}

std::unique_ptr<ReadableFile> DiskFileSystem::Open(const std::string& path, MissingFile missing) {
  if (auto file = OpenRegularFile(path, status_)) return file;
  int error = errno;
  if (error != ENOENT || !IsDirectory(DirectoryPart(path)))
    throw FatalError(MessageForErrno(error));
  if (missing == MissingFile::kReadsAsEmpty) return std::make_unique<EmptyFile>();
  std::string other_case = FindOtherCase(path);
  if (other_case.empty()) throw FatalError(kFileNotFound);
  if (auto file = OpenRegularFile(other_case, status_)) return file;
  throw FatalError(errno == ENOENT ? kFileNotFound : MessageForErrno(errno));
}

}  // namespace qm
