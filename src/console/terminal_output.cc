#include "console/terminal_output.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "base/code_page.h"
#include "console/stream_devices.h"

namespace qm {
namespace {

constexpr int TabWidth = 8;
constexpr int ScreenWidth = 80;
// Rows 1 to 24 hold the text; row 25 of a DOS screen is not the program's.
constexpr int TextRows = 24;

int TerminalRows(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_row;
}

}  // namespace

TerminalOutput::~TerminalOutput() {
  // Saves the cursor around the reset of the scroll region, which homes it.
  if (region_) buffer_.append("\0337\033[r\0338");
  // Nothing can be reported any more: a terminal that has gone away, or that takes nothing for
  // a second (its output stopped), just misses this.
  constexpr int PatienceMs = 1000;
  size_t done = 0;
  while (done < buffer_.size()) {
    pollfd ready{fd_, POLLOUT, 0};
    if (poll(&ready, 1, PatienceMs) <= 0) break;
    ssize_t n =
        write(fd_, buffer_.data() + done, std::min<size_t>(buffer_.size() - done, PIPE_BUF));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

void TerminalOutput::Put(uint8_t byte) {
  if (column_ == ScreenWidth) LineEnd();
  size_t shown = buffer_.size();
  if (byte >= 32 && byte < 127) {
    buffer_.push_back(static_cast<char>(byte));
  } else if (utf8_) {
    AppendUtf8(Cp437Glyph(byte), buffer_);
  } else {
    buffer_.push_back(byte == 0 ? ' ' : '?');
  }
  row_.append(buffer_, shown);
  ++column_;
}

void TerminalOutput::Write(std::string_view text) {
  for (char c : text) {
    if (c == '\t') {
      do {
        Put(' ');
      } while (column_ % TabWidth != 0);
    } else {
      Put(static_cast<uint8_t>(c));
    }
  }
}

int TerminalOutput::DisplayWidth(std::string_view text, int column) const {
  int end = column;
  for (char c : text) end = c == '\t' ? (end / TabWidth + 1) * TabWidth : end + 1;
  return end - column;
}

void TerminalOutput::LineEnd() {
  buffer_.append("\r\n");
  row_.clear();
  column_ = 0;
}

void TerminalOutput::EnterScreen() {
  screen_ = true;
  if (TerminalRows(fd_) <= TextRows) return;
  // Blank what lies below the text rows once; nothing is written there afterwards.
  buffer_.append("\x1b[" + std::to_string(TextRows + 1) + ";1H\x1b[J");
  buffer_.append("\x1b[1;" + std::to_string(TextRows) + "r");
  region_ = true;
}

void TerminalOutput::Clear() {
  if (!screen_) EnterScreen();
  // From the top left to the end of the screen: the text rows, and below them only blank rows.
  buffer_.append("\x1b[H\x1b[J");
  row_.clear();
  column_ = 0;
}

void TerminalOutput::Flush() { WriteOut(fd_, buffer_); }

std::string TerminalOutput::StartInput() {
  if (column_ == ScreenWidth) {
    LineEnd();
  } else {
    buffer_.push_back('\r');
  }
  Flush();
  return row_;
}

void TerminalOutput::EndInput() {
  row_.clear();
  column_ = 0;
}

void TerminalOutput::AbandonInput(int cursor_column) {
  buffer_.append("\x1b[K");
  row_.clear();
  column_ = cursor_column % ScreenWidth;
}

}  // namespace qm
