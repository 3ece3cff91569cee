#include "readers/call_argument.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "common/normalised_call.h"

namespace qm::tool {
namespace {

// Enough of a line to show that it is longer than any call, with room for blanks at its ends.
constexpr size_t kKeptBytes = 4 * kMaxCallLength;

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

std::optional<std::string_view> CallLines::Next() {
  std::streambuf& input = *in_.rdbuf();
  using Traits = std::streambuf::traits_type;
  for (;;) {
    line_.clear();
    bool more = false;  // bytes past those kept
    Traits::int_type c = input.sbumpc();
    if (Traits::eq_int_type(c, Traits::eof())) return std::nullopt;
    ++line_number_;
    for (; !Traits::eq_int_type(c, Traits::eof()) && Traits::to_char_type(c) != '\n';
         c = input.sbumpc()) {
      char byte = Traits::to_char_type(c);
      if (line_.size() < kKeptBytes) {
        line_ += byte;
      } else if (byte != ' ' && byte != '\r') {
        more = true;
      }
    }
    if (line_.ends_with('\r')) line_.pop_back();
    // What is past the bytes kept makes the call longer still; it adds no fault of its own.
    if (more) line_.append(kMaxCallLength, 'X');
    if (!IsBlankLine(line_)) return line_;
  }
}

WaitFlushingInput::int_type WaitFlushingInput::underflow() {
  pollfd ready = {fd_, POLLIN, 0};
  while (poll(&ready, 1, 0) < 0 && errno == EINTR) {
  }
  if ((ready.revents & (POLLIN | POLLHUP | POLLERR)) == 0) out_.flush();
  ssize_t got;
  while ((got = read(fd_, buffer_, sizeof buffer_)) < 0 && errno == EINTR) {
  }
  if (got <= 0) return traits_type::eof();
  setg(buffer_, buffer_, buffer_ + got);
  return traits_type::to_int_type(buffer_[0]);
}

}  // namespace qm::tool
