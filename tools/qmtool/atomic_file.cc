/*
 * Reads and replaces whole files, turning failed system calls into exceptions that carry the path
 * and the errno text. New content is synced and closed under a temporary name before the rename,
 * so the path shows either the old content or the new. RefuseOutputThatIsAnInput only checks, so
 * it has to be called before the write.
 */
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace qm::tool {
namespace {

[[noreturn]] void Fail(const std::string& path, int error) {
  throw std::runtime_error(path + ": " + std::strerror(error));
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
  // The temporary file shares the target's directory because rename cannot cross file systems.
  std::string pattern = path + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) Fail(path, errno);
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, since close and unlink may change errno.
      int error = errno;
      close(fd);
      unlink(name.data());
      Fail(path, error);
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  // mkstemp makes the file private; a data file is for everyone to read.
  bool written = fchmod(fd, 0644) == 0 && fsync(fd) == 0;
  int error = errno;
  // A close error counts only if nothing failed earlier, so the first cause is reported.
  if (close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && rename(name.data(), path.c_str()) != 0) {
    written = false;
    error = errno;
  }
  if (!written) {
    unlink(name.data());
    Fail(path, error);
  }
}

void RefuseOutputThatIsAnInput(const std::string& output, const std::vector<std::string>& inputs) {
  struct stat written;
  // An output that stat cannot find is taken as new.
  if (stat(output.c_str(), &written) != 0) return;
  for (const std::string& input : inputs) {
    struct stat read;
    if (stat(input.c_str(), &read) == 0 && read.st_dev == written.st_dev &&
        read.st_ino == written.st_ino) {
      throw std::runtime_error(output + ": this is the input " + input +
                               " itself, which writing would destroy; nothing written: name "
                               "another output file");
    }
  }
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path, errno);
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) Fail(path, errno);
  return content.str();
}

}  // namespace qm::tool
