/*
 * Refills a stream buffer from a descriptor, first polling with a zero timeout so that pending
 * output is flushed when no input is ready.
 */
#include "common/flushing_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace qm::tool {

WaitFlushingInput::int_type WaitFlushingInput::underflow() {
  pollfd ready = {fd_, POLLIN, 0};
  while (poll(&ready, 1, 0) < 0 && errno == EINTR) {
  }
  // Hang-up and error count as ready, since the read then returns without waiting.
  if ((ready.revents & (POLLIN | POLLHUP | POLLERR)) == 0) out_.flush();
  ssize_t got;
  while ((got = read(fd_, buffer_, sizeof buffer_)) < 0 && errno == EINTR) {
  }
  if (got <= 0) return traits_type::eof();
  setg(buffer_, buffer_, buffer_ + got);
  return traits_type::to_int_type(buffer_[0]);
}

}  // namespace qm::tool
