/*
 * Tracks the output column so that Print can choose a line break before a piece is written, and
 * builds the prompts and closing reports on that. Both prompt methods run through Ask, which
 * prints, flushes, reads and parses until ParseAnswer accepts the line. The device may hold output
 * back, so a flush comes before each wait for input.
 */
#include "console/console.h"

#include <algorithm>

#include "base/fatal_error.h"
#include "base/text.h"

namespace qm {

void Console::LineBreak() {
  output_.LineEnd();
  column_ = 0;
}

void Console::Print(std::string_view piece) {
  int rest = std::max(0, LineWidth - column_);
  int width = output_.DisplayWidth(piece, column_);
  if (column_ != 0 && width > rest) {
    LineBreak();
    // A piece's width can depend on where it starts, as with tabs on a screen, so it is measured
    // again for column 0.
    width = output_.DisplayWidth(piece, 0);
  }
  output_.Write(piece);
  column_ += width;
  // A screen wraps by itself, so 100 characters from column 0 leave the cursor at 20. A redirected
  // stream keeps counting past 80, which is why `rest` is held at zero or more.
  if (output_.IsScreen()) column_ %= LineWidth;
}

void Console::PrintLine(std::string_view piece) {
  Print(piece);
  LineBreak();
}

void Console::PrintLine(std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) Print(piece);
  LineBreak();
}

void Console::ClearScreen() {
  output_.Clear();
  if (output_.IsScreen()) column_ = 0;
}

std::optional<std::string> ParseAnswer(std::string_view line) {
  size_t start = line.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) return std::string();
  line.remove_prefix(start);
  if (line.front() == '"') {
    size_t close = line.find('"', 1);
    if (close == std::string_view::npos) return std::string(line.substr(1));
    if (line.find_first_not_of(' ', close + 1) != std::string_view::npos) return std::nullopt;
    // In "ab" with its quotes the closing one is at index 3, so 3 - 1 = 2 characters are taken.
    return std::string(line.substr(1, close - 1));
  }
  size_t comma = line.find(',');
  if (comma != std::string_view::npos) return std::nullopt;
  return std::string(TrimTrailingBlanks(line));
}

std::string Console::Prompt(std::string_view text) { return Ask(text, nullptr); }

std::string Console::PromptQuery(std::string_view text, KeyCompleter& completer) {
  return Ask(text, &completer);
}

std::string Console::Ask(std::string_view text, KeyCompleter* completer) {
  for (;;) {
    Print(std::string(text) + "? ");
    output_.Flush();
    std::optional<std::string> line = completer ? input_.ReadQuery(*completer) : input_.ReadLine();
    if (!line) throw FatalError(kInputPastEnd);
    // Enter has already moved a keyboard user to a new line. Redirected input echoes nothing, so
    // the column still stands after the prompt and a refusal needs its own line break.
    if (input_.IsKeyboard()) column_ = 0;
    if (std::optional<std::string> answer = ParseAnswer(*line)) return *answer;
    if (column_ != 0) LineBreak();
    PrintLine("Redo from start");
  }
}

void Console::HitAnyKey() {
  if (!output_.IsScreen() || !input_.IsKeyboard()) return;
  LineBreak();
  Print("Hit any key to return to system");
  output_.Flush();
  input_.WaitForKey();
  LineBreak();
}

void Console::ReportFatal(std::string_view message) {
  LineBreak();
  Print(message);
  LineBreak();
  HitAnyKey();
  // HitAnyKey returns at once unless both devices are a terminal's, and the report would then
  // still be unflushed.
  output_.Flush();
}

void Console::ReportBreak() {
  output_.Write(kBreak);
  LineBreak();
  HitAnyKey();
  output_.Flush();
}

}  // namespace qm
