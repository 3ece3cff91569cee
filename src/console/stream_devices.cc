/*
 * Moves bytes between the console and file descriptors through calls that wait for readiness and
 * give way to signals. Output gathers in a buffer that WriteOut drains piece by piece, while
 * NextByte fetches input in chunks and ReadLine cuts it into lines. A transfer that fails with
 * EINTR leads back to a test for a pending signal, which either throws or lets the transfer be
 * tried again.
 */
#include "console/stream_devices.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "base/fatal_error.h"
#include "console/signals.h"

namespace qm {

void WaitForOneKey(int fd) {
  termios saved;
  if (tcgetattr(fd, &saved) != 0) return;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &raw);
  char key;
  while (ReadWhenReady(fd, &key, 1) < 0 && errno == EINTR && !SignalPending()) {
  }
  // A cursor key sends several bytes; what the key sent is not left for the shell.
  tcflush(fd, TCIFLUSH);
  // The saved settings must be back before ThrowIfSignalled, which may leave by an exception.
  tcsetattr(fd, TCSANOW, &saved);
  ThrowIfSignalled();
}

void WriteOut(int fd, std::string& buffer) {
  size_t done = 0;
  while (done < buffer.size()) {
    ssize_t n = WriteWhenReady(fd, buffer.data() + done, buffer.size() - done);
    if (n < 0 && errno == EINTR) {
      if (SignalPending()) {
        // The exception skips the final clear, so without this a later flush would send the first
        // `done` bytes twice.
        buffer.erase(0, done);
        ThrowIfSignalled();
      }
      continue;
    }
    if (n < 0) {
      buffer.clear();
      throw FatalError(kDeviceIoError, FatalError::Kind::kOutputLost);
    }
    done += static_cast<size_t>(n);
  }
  buffer.clear();
}

void FileOutput::Write(std::string_view text) {
  RedirectedOutput::Write(text);
  if (buffer_.size() >= 1 << 16) Flush();
}

void FileOutput::Flush() { WriteOut(fd_, buffer_); }

std::optional<std::string> StreamInput::ReadLine() {
  std::string line;
  bool any = false;
  for (;;) {
    int c = NextByte();
    if (c < 0) {
      if (!any) return std::nullopt;
      return line;
    }
    if (skip_line_feed_) {
      skip_line_feed_ = false;
      if (c == '\n') continue;
    }
    // Set only after a skipped line feed, so that input ending in CR LF gives no extra empty line
    // at its end.
    any = true;
    if (c == '\r') {
      skip_line_feed_ = true;
      return line;
    }
    if (c == '\n') return line;
    if (line.size() < MaxInputLine) line.push_back(static_cast<char>(c));
  }
}

int FileInput::NextByte() {
  while (position_ == buffer_.size()) {
    ThrowIfSignalled();
    char chunk[4096];
    ssize_t n = ReadWhenReady(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw FatalError(kDeviceIoError);
    if (n == 0) return -1;
    buffer_.assign(chunk, static_cast<size_t>(n));
    position_ = 0;
  }
  return static_cast<unsigned char>(buffer_[position_++]);
}

void FileInput::WaitForKey() { WaitForOneKey(fd_); }

}  // namespace qm
