#ifndef QM170_CONSOLE_CONSOLE_H_
#define QM170_CONSOLE_CONSOLE_H_

// The console: output in pieces, prompts and their answers, the reports at the end.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "console/devices.h"

namespace qm {

inline constexpr int LineWidth = 80;

// The program's console: output in pieces with the 80-column line-break rule, prompts with
// their one-item answers, and the reports that end the program.
class Console {
 public:
  Console(OutputDevice& output, InputDevice& input) : output_(output), input_(input) {}

  // A piece without / with a line end. A piece longer than the rest of the line starts a new
  // line first, unless the cursor is already at the start of one.
  void Print(std::string_view piece);
  void PrintLine(std::string_view piece = {});
  // A line of several pieces, each subject to the line-break rule.
  void PrintLine(std::initializer_list<std::string_view> pieces);
  void ClearScreen();

  // Prints `text` and "? " as one piece and reads one text item; a refused answer is met with
  // "Redo from start" and the prompt again. End of input: "Input past end of file".
  std::string Prompt(std::string_view text);
  // The same for a query: the keyboard keeps the line for recall and completes callsigns.
  std::string PromptQuery(std::string_view text, KeyCompleter& completer);

  // The endings of the program after a fatal error or a break.
  void ReportFatal(std::string_view message);
  void ReportBreak();
  void Flush() { output_.Flush(); }

 private:
  void LineBreak();
  void HitAnyKey();
  std::string Ask(std::string_view text, KeyCompleter* completer);

  OutputDevice& output_;
  InputDevice& input_;
  int column_ = 0;
};

// The answer item of a prompt line, or nullopt when something but blanks follows the item.
std::optional<std::string> ParseAnswer(std::string_view line);

}  // namespace qm

#endif  // QM170_CONSOLE_CONSOLE_H_
