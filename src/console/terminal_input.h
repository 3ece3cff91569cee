#ifndef QM170_CONSOLE_TERMINAL_INPUT_H_
#define QM170_CONSOLE_TERMINAL_INPUT_H_

// The keyboard at a terminal: a line editor with recall and completion.

#include <histedit.h>
#include <termios.h>

#include <exception>
#include <optional>
#include <string>

#include "console/devices.h"
#include "console/terminal_output.h"

namespace qm {

// The keyboard of the terminal on standard input, whose screen is standard output, read
// through a line editor: the cursor keys, Home and End,
// Backspace and Delete, Ctrl-U and the other Emacs keys; Up and Down recall the queries of
// this run (kept in memory only); Tab completes a callsign from the index. A line holds at
// most 255 characters. Ctrl-D on an empty line ends the run normally, at every prompt.
class TerminalInput : public InputDevice {
 public:
  // `screen` shows the lines being typed; `utf8` as for the screen.
  TerminalInput(TerminalOutput& screen, bool utf8);
  // Leaves the terminal in the modes it had before.
  ~TerminalInput() override;
  TerminalInput(const TerminalInput&) = delete;
  TerminalInput& operator=(const TerminalInput&) = delete;

  std::optional<std::string> ReadLine() override { return Edit(nullptr); }
  std::optional<std::string> ReadQuery(KeyCompleter& completer) override {
    return Edit(&completer);
  }
  bool IsKeyboard() const override { return true; }
  void WaitForKey() override;

 private:
  // Where a key sequence stands, so that a full line refuses text but not cursor keys.
  enum class KeyState { kText, kEscape, kSequence };

  std::optional<std::string> Edit(KeyCompleter* completer);
  // One character typed: 1, or 0 at the end of input, -1 on an error or a signal.
  int ReadCharacter(wchar_t* character);
  bool Accept(wchar_t character, bool line_full);
  unsigned char Complete();
  void Abandon();

  static TerminalInput& Of(EditLine* editor);
  static char* Prompt(EditLine* editor);
  static int ReadKey(EditLine* editor, wchar_t* character);
  static unsigned char OnTab(EditLine* editor, int key);

  TerminalOutput& screen_;
  bool utf8_;
  termios saved_modes_{};
  bool modes_saved_ = false;
  EditLine* editor_;
  History* history_;
  HistEvent event_{};

  std::string prompt_;
  int prompt_columns_ = 0;
  int cursor_column_ = 0;  // where the cursor stood when the last key was awaited
  KeyState key_state_ = KeyState::kText;
  KeyCompleter* completer_ = nullptr;
  // The terminal gave no more keys (closed, or an error): the end of input, not Ctrl-D.
  bool input_failed_ = false;
  // A fatal error met while handling a key; the editor is left and the error thrown from Edit.
  std::exception_ptr failure_;
};

}  // namespace qm

#endif  // QM170_CONSOLE_TERMINAL_INPUT_H_
