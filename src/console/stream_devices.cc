#include "console/stream_devices.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "base/fatal_error.h"

namespace qm {
namespace {

volatile std::sig_atomic_t pending_signal = 0;

void OnSignal(int signal) {
  // An end signal outranks a break that is still waiting to be seen.
  if (pending_signal == 0 || pending_signal == SIGINT) pending_signal = signal;
}

}  // namespace

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting read returns so the signal is seen at once
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool SignalPending() { return pending_signal != 0; }

void ThrowIfSignalled() {
  switch (pending_signal) {
    case 0:
      return;
    case SIGINT:
      throw FatalError(kBreak, FatalError::Kind::kBreak);
    case SIGHUP:
      throw FatalError("hang-up", FatalError::Kind::kHangUp);
    default:
      throw FatalError("terminated", FatalError::Kind::kTerminated);
  }
}

void WaitForOneKey(int fd) {
  termios saved;
  if (tcgetattr(fd, &saved) != 0) return;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &raw);
  char key;
  while (read(fd, &key, 1) < 0 && errno == EINTR && !SignalPending()) {
  }
  // A cursor key sends several bytes; what the key sent is not left for the shell.
  tcflush(fd, TCIFLUSH);
  tcsetattr(fd, TCSANOW, &saved);
}

void WriteOut(int fd, std::string& buffer) {
  size_t done = 0;
  while (done < buffer.size()) {
    ssize_t n = write(fd, buffer.data() + done, buffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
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
    ssize_t n = read(fd_, chunk, sizeof chunk);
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
