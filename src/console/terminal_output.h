#ifndef QM170_CONSOLE_TERMINAL_OUTPUT_H_
#define QM170_CONSOLE_TERMINAL_OUTPUT_H_

#include <string>
#include <string_view>

#include "console/devices.h"

namespace qm {

// Output to a terminal screen.
class TerminalOutput : public OutputDevice {
 public:
  explicit TerminalOutput(int fd) : fd_(fd) {}
  void Write(std::string_view text) override { buffer_.append(text); }
  void LineEnd() override { buffer_.append("\r\n"); }
  void Clear() override { buffer_.append("\x1b[H\x1b[2J"); }
  void Flush() override;
  bool IsScreen() const override { return true; }

 private:
  int fd_;
  std::string buffer_;
};

}  // namespace qm

#endif  // QM170_CONSOLE_TERMINAL_OUTPUT_H_
