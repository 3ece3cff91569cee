/*
 * Repeats write(2) on whatever the last call left over, until nothing remains or an error other
 * than EINTR occurs.
 */
#include "common/write_all.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace qm::tool {

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

}  // namespace qm::tool
