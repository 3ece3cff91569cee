/*
 * Writes each log line, with any notice of lost ones, straight to the descriptor, and keeps count
 * of failures in an atomic that threads share without a lock.
 */
#include "web/serve_log.h"

#include <unistd.h>

#include <cerrno>

#include "common/plural.h"

namespace qm::tool {
namespace {

bool WriteAll(int fd, const std::string& text) {
  for (size_t written = 0; written < text.size();) {
    ssize_t n = write(fd, text.data() + written, text.size() - written);
    // Interrupted before anything was written, so the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void ServeLog::Line(const std::string& line) {
  // Taking the count and clearing it in one step lets just one thread report it.
  uint64_t dropped = dropped_.exchange(0);
  std::string text;
  if (dropped > 0) {
    text = "qmtool serve: " + Counted(dropped, "log line", "log lines") + " could not be written\n";
  }
  text += line;
  text += '\n';
  // The notice was lost too, so its count goes back along with this line: with 2 taken, 3 are
  // added.
  if (!WriteAll(fd_, text)) dropped_ += dropped + 1;
}

}  // namespace qm::tool
