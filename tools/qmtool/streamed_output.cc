/*
 * Gathers bytes in memory and passes them to a descriptor once kFlushSize has gathered, so the
 * buffer holds less than that size plus one write. In file mode the descriptor belongs to a
 * temporary file, which Commit() syncs and renames into place. A non-empty temporary_ marks that
 * file as still owned: the destructor closes and deletes it unless Commit() has cleared the name.
 */
#include "streamed_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace qm::tool {
namespace {

constexpr size_t kFlushSize = size_t{1} << 20;

}  // namespace

StreamedOutput::StreamedOutput() : descriptor_(STDOUT_FILENO) { buffer_.reserve(kFlushSize); }

StreamedOutput::StreamedOutput(const std::string& path) : path_(path) {
  std::string pattern = path + ".XXXXXX";
  // mkstemp overwrites the six X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  descriptor_ = mkstemp(name.data());
  if (descriptor_ < 0) Fail(errno);
  temporary_ = name.data();
  buffer_.reserve(kFlushSize);
}

StreamedOutput::~StreamedOutput() {
  if (temporary_.empty()) return;
  close(descriptor_);
  unlink(temporary_.c_str());
}

void StreamedOutput::Fail(int error) const {
  throw std::runtime_error((path_.empty() ? std::string("standard output") : path_) + ": " +
                           std::strerror(error));
}

void StreamedOutput::Write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushSize) Flush();
}

void StreamedOutput::Flush() {
  const char* data = buffer_.data();
  size_t left = buffer_.size();
  while (left > 0) {
    ssize_t written = write(descriptor_, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) Fail(errno);
    // write may take only a part: with 10 bytes left and 4 taken, the next round sends the other
    // 6.
    data += written;
    left -= static_cast<size_t>(written);
  }
  buffer_.clear();
}

void StreamedOutput::Commit() {
  Flush();
  if (path_.empty()) return;
  // mkstemp makes the file private; a log is as readable as any file the user writes.
  mode_t mask = umask(0);
  umask(mask);
  if (fchmod(descriptor_, 0666 & ~mask) != 0 || fsync(descriptor_) != 0) Fail(errno);
  int closed = close(descriptor_);
  if (closed != 0) {
    // errno is saved before unlink can change it; clearing the name keeps the destructor from
    // closing the descriptor twice.
    int error = errno;
    unlink(temporary_.c_str());
    temporary_.clear();
    Fail(error);
  }
  if (rename(temporary_.c_str(), path_.c_str()) != 0) {
    int error = errno;
    unlink(temporary_.c_str());
    temporary_.clear();
    Fail(error);
  }
  temporary_.clear();
}

}  // namespace qm::tool
