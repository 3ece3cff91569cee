#ifndef QM170_CONSOLE_TERMINAL_OUTPUT_H_
#define QM170_CONSOLE_TERMINAL_OUTPUT_H_

// The screen at a terminal: 80 x 24, code page 437 glyphs.

#include <string>
#include <string_view>

#include "console/devices.h"

namespace qm {

// Output to a terminal screen. Lines break at 80 columns whatever the terminal's width, tabs
// stop at every eighth column, and every byte of a text shows as a visible character (its code
// page 437 glyph on a UTF-8 terminal, "?" on any other), never as a control sequence. From the
// first clearing on, text stays within rows 1 to 24: they scroll as a region of their own when
// the terminal has 25 rows or more; a smaller terminal scrolls as a whole.
class TerminalOutput : public OutputDevice {
 public:
  TerminalOutput(int fd, bool utf8) : fd_(fd), utf8_(utf8) {}
  // Gives the terminal its whole screen back; the cursor stays where the program left it.
  ~TerminalOutput() override;
  TerminalOutput(const TerminalOutput&) = delete;
  TerminalOutput& operator=(const TerminalOutput&) = delete;

  void Write(std::string_view text) override;
  void LineEnd() override;
  void Clear() override;
  void Flush() override;
  bool IsScreen() const override { return true; }
  int DisplayWidth(std::string_view text, int column) const override;

  // For the line editor, which redraws the cursor's row as its prompt: flushes, puts the
  // cursor at the start of that row (a full row is left for a new one) and gives the row's
  // text as shown.
  std::string StartInput();
  // The editor has ended the line and left the cursor at the start of the next row.
  void EndInput();
  // The editor has stopped in the middle of the line (a break, the end of input): the rest of
  // the row is blanked, so what follows stands right behind the cursor.
  void AbandonInput(int cursor_column);

 private:
  void Put(uint8_t byte);
  void EnterScreen();

  int fd_;
  bool utf8_;
  std::string buffer_;
  std::string row_;  // the cursor's row as shown
  int column_ = 0;   // 80: the row is full and the next character starts a new one
  bool screen_ = false;
  bool region_ = false;
};

}  // namespace qm

#endif  // QM170_CONSOLE_TERMINAL_OUTPUT_H_
