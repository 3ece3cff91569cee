#ifndef QM170_CONSOLE_STREAM_DEVICES_H_
#define QM170_CONSOLE_STREAM_DEVICES_H_

// Console devices on redirected files and pipes; the signals at a terminal.

#include <optional>
#include <string>
#include <string_view>

#include "console/devices.h"

namespace qm {

// Output redirected to a file or pipe: every character as it is, lines ending in CR LF,
// clearing writes nothing.
class RedirectedOutput : public OutputDevice {
 public:
  void Write(std::string_view text) override { buffer_.append(text); }
  void LineEnd() override { buffer_.append("\r\n"); }
  void Clear() override {}
  bool IsScreen() const override { return false; }

 protected:
  std::string buffer_;
};

// Redirected output on a file descriptor. A reader that has gone away ends the program quietly.
class FileOutput : public RedirectedOutput {
 public:
  explicit FileOutput(int fd) : fd_(fd) {}
  // Output is held until a prompt or the end, and written early only when it grows large.
  void Write(std::string_view text) override;
  void Flush() override;

 private:
  int fd_;
};

// Input lines from a stream: a line ends at CR, at LF, or at CR LF; a longer line than
// MaxInputLine keeps its first characters and drops the rest.
class StreamInput : public InputDevice {
 public:
  std::optional<std::string> ReadLine() override;

 protected:
  // Next byte of the stream, or -1 at its end.
  virtual int NextByte() = 0;

 private:
  bool skip_line_feed_ = false;
};

// Input from a file descriptor; `keyboard` when it is a terminal in line mode, where Ctrl-C
// interrupts a read with "*Break*".
class FileInput : public StreamInput {
 public:
  FileInput(int fd, bool keyboard) : fd_(fd), keyboard_(keyboard) {}
  bool IsKeyboard() const override { return keyboard_; }
  void WaitForKey() override;

 protected:
  int NextByte() override;

 private:
  int fd_;
  bool keyboard_;
  std::string buffer_;
  size_t position_ = 0;
};

// Writes `buffer` to `fd` and empties it; a failed write means the output is gone.
void WriteOut(int fd, std::string& buffer);

// Ctrl-C (SIGINT), SIGTERM and SIGHUP, for a program at a terminal: a signal only raises a
// flag, and the next read (or the read it interrupts) ends the program by ThrowIfSignalled, so
// that the terminal is restored on the way out.
void InstallSignalHandlers();
bool SignalPending();
// Throws the FatalError of a pending signal: "*Break*" for Ctrl-C, a quiet end for the others.
void ThrowIfSignalled();

// Waits for one key on the terminal `fd` and drops the rest of its key sequence; a signal ends
// the wait.
void WaitForOneKey(int fd);

}  // namespace qm

#endif  // QM170_CONSOLE_STREAM_DEVICES_H_
