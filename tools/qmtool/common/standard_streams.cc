#include "common/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string_view>

#include "common/write_all.h"

namespace qm::tool {
namespace {

// Opens what stands for each closed standard descriptor; true when standard output was closed.
bool HoldClosedDescriptors() {
  bool output_was_closed = false;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one; opened for reading only, every write to it fails.
    int held = open("/dev/null", O_RDONLY);
    if (held != fd && held >= 0) close(held);
    if (fd == STDOUT_FILENO) output_was_closed = true;
  }
  return output_was_closed;
}

}  // namespace

DescriptorOutput::DescriptorOutput(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int DescriptorOutput::sync() { return Drain() ? 0 : -1; }

// Writes what the buffer holds. After an error nothing more is written: the output is already
// incomplete.
bool DescriptorOutput::Drain() {
  if (error_ == 0) error_ = WriteAll(fd_, std::string_view(pbase(), pptr() - pbase()));
  setp(buffer_, buffer_ + sizeof buffer_);
  return error_ == 0;
}

StandardStreams::StandardStreams()
    : output_was_closed_(HoldClosedDescriptors()),
      output_(STDOUT_FILENO),
      cout_buffer_(std::cout.rdbuf(&output_)) {
  // A reader that went away (`qmtool lookup ... | head`) is a failed write, reported as such,
  // not a silent end by a signal; serve keeps serving when its log cannot be written.
  std::signal(SIGPIPE, SIG_IGN);
  // Someone at a terminal sees each answer as it comes, as stdio would show it.
  if (isatty(STDOUT_FILENO)) std::cout.setf(std::ios::unitbuf);
}

StandardStreams::~StandardStreams() {
  std::cout.flush();
  std::cout.rdbuf(cout_buffer_);
}

std::optional<std::string> StandardStreams::OutputFault() {
  std::cout.flush();
  if (output_.Error() == 0 && std::cout.good()) return std::nullopt;
  std::string fault = "cannot write standard output";
  if (output_was_closed_) return fault + ": it is closed";
  if (output_.Error() != 0) return fault + ": " + std::strerror(output_.Error());
  return fault;
}

bool StandardStreams::ErrorsArrived() {
  std::cerr.flush();
  return std::fflush(stderr) == 0 && !std::ferror(stderr) && std::cerr.good();
}

}  // namespace qm::tool
