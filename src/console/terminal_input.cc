/*
 * Reads one line at a time through libedit's line editor and converts it to code page 437 on a
 * UTF-8 terminal. Edit takes the row already on the screen as the prompt, runs el_gets, and turns
 * the outcome into a line, an end of input or an exception. While el_gets runs, libedit calls back
 * into the static functions, which find their object through EL_CLIENTDATA. They leave
 * cursor_column_, input_failed_ and failure_ for Edit to read afterwards.
 */
#include "console/terminal_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <utility>

#include "base/code_page.h"
#include "base/normal_end.h"
#include "console/signals.h"
#include "console/stream_devices.h"

namespace qm {
namespace {

constexpr int HistoryLength = 200;

// Display columns of a UTF-8 text whose characters are all one column wide.
int Columns(const std::string& text) {
  int columns = 0;
  // Continuation bytes (10xxxxxx) are not counted: the three bytes E2 86 90 of "←" add one column.
  for (char c : text) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return columns;
}

}  // namespace

TerminalInput::TerminalInput(TerminalOutput& screen, bool utf8) : screen_(screen), utf8_(utf8) {
  // Taken before el_init, so these are the modes from before the editor. If standard input is no
  // terminal, this fails and the destructor leaves the modes alone.
  modes_saved_ = tcgetattr(STDIN_FILENO, &saved_modes_) == 0;
  editor_ = el_init("qm170", stdin, stdout, stderr);
  history_ = history_init();
  history(history_, &event_, H_SETSIZE, HistoryLength);
  history(history_, &event_, H_SETUNIQUE, 1);
  el_set(editor_, EL_CLIENTDATA, this);
  el_set(editor_, EL_EDITOR, "emacs");
  el_set(editor_, EL_PROMPT, &TerminalInput::Prompt);
  el_set(editor_, EL_HIST, history, history_);
  el_set(editor_, EL_GETCFN, &TerminalInput::ReadKey);
  // The wide form keeps the names as given; the narrow one copies them and never frees them.
  el_wset(editor_, EL_ADDFN, L"qm-complete", L"Complete a callsign from the index",
          &TerminalInput::OnTab);
  // Must follow EL_EDITOR, which loads the default key bindings, and EL_ADDFN, which makes the
  // name known.
  el_set(editor_, EL_BIND, "^I", "qm-complete", nullptr);
}

TerminalInput::~TerminalInput() {
  el_end(editor_);
  history_end(history_);
  if (modes_saved_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes_);
}

TerminalInput& TerminalInput::Of(EditLine* editor) {
  void* self = nullptr;
  el_get(editor, EL_CLIENTDATA, &self);
  return *static_cast<TerminalInput*>(self);
}

char* TerminalInput::Prompt(EditLine* editor) { return Of(editor).prompt_.data(); }

std::optional<std::string> TerminalInput::Edit(KeyCompleter* completer) {
  completer_ = completer;
  prompt_ = screen_.StartInput();
  prompt_columns_ = Columns(prompt_);
  cursor_column_ = prompt_columns_;
  key_state_ = KeyState::kText;
  input_failed_ = false;
  // The terminal may have been resized since the last line.
  el_resize(editor_);
  int count = 0;
  const char* typed = el_gets(editor_, &count);
  completer_ = nullptr;
  if (failure_) {
    Abandon();
    std::rethrow_exception(std::exchange(failure_, nullptr));
  }
  // A pending signal comes first, even if a line came back. After that, input_failed_ tells a
  // closed terminal from Ctrl-D, as both give a null result.
  if (typed == nullptr || SignalPending()) {
    Abandon();
    ThrowIfSignalled();
    if (input_failed_) return std::nullopt;
    // Ctrl-D on an empty line: the user is done, at this prompt as at any other.
    screen_.LineEnd();
    throw NormalEnd(NormalEnd::Kind::kEndOfInput);
  }
  screen_.EndInput();
  std::string line(typed, static_cast<size_t>(count));
  if (!line.empty() && line.back() == '\n') line.pop_back();
  // Only queries with something besides spaces are recalled. They are stored before the
  // conversion, so recall gives the editor text in the terminal's own encoding.
  if (completer != nullptr && line.find_first_not_of(' ') != std::string::npos) {
    history(history_, &event_, H_ENTER, line.c_str());
  }
  if (utf8_) line = Utf8ToCp437(line);
  // ReadKey refuses only typed text; an editing command such as a yank can still make the line too
  // long.
  if (line.size() > MaxInputLine) line.resize(MaxInputLine);
  return line;
}

void TerminalInput::Abandon() { screen_.AbandonInput(cursor_column_); }

void TerminalInput::WaitForKey() { WaitForOneKey(STDIN_FILENO); }

int TerminalInput::ReadCharacter(wchar_t* character) {
  Utf8Decoder decoder;
  for (;;) {
    unsigned char byte;
    ssize_t n = ReadWhenReady(STDIN_FILENO, &byte, 1);
    if (n < 0 && errno == EINTR && SignalPending()) return -1;
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0 ? 0 : -1;
    if (!utf8_) {
      *character = byte;
      return 1;
    }
    // A malformed sequence is dropped; a byte that cut one short starts afresh.
    Utf8Decoder::Step step = decoder.Take(byte);
    if (step.TakeAgain) step = decoder.Take(byte);
    if (step.Kind == Utf8Decoder::Step::kCharacter) {
      *character = static_cast<wchar_t>(step.CodePoint);
      return 1;
    }
  }
}

// Tells whether the editor gets the character. Up sends 1B 5B 41, which moves the state from kText
// through kEscape and kSequence back to kText; all three pass even on a full line.
bool TerminalInput::Accept(wchar_t character, bool line_full) {
  switch (key_state_) {
    case KeyState::kEscape:
      key_state_ = character == L'[' || character == L'O' ? KeyState::kSequence : KeyState::kText;
      return true;
    case KeyState::kSequence:
      if (character >= 0x40 && character <= 0x7E) key_state_ = KeyState::kText;
      return true;
    case KeyState::kText:
      if (character == 0x1B) key_state_ = KeyState::kEscape;
      return !line_full || character < 0x20 || character == 0x7F;
  }
  return true;
}

int TerminalInput::ReadKey(EditLine* editor, wchar_t* character) {
  TerminalInput& self = Of(editor);
  const LineInfoW* line = el_wline(editor);
  // Noted before the wait, so Abandon knows the column if no key comes. The wide line counts
  // characters, not bytes.
  self.cursor_column_ = self.prompt_columns_ + static_cast<int>(line->cursor - line->buffer);
  bool full = line->lastchar - line->buffer >= static_cast<std::ptrdiff_t>(MaxInputLine);
  for (;;) {
    int got = self.ReadCharacter(character);
    if (got != 1) self.input_failed_ = true;
    if (got != 1 || self.Accept(*character, full)) return got;
    std::fputs("\a", stdout);
    std::fflush(stdout);
  }
}

unsigned char TerminalInput::OnTab(EditLine* editor, int /*key*/) {
  TerminalInput& self = Of(editor);
  try {
    // An exception must not pass through libedit's C frames, so it is kept in failure_ and CC_EOF
    // makes el_gets return to Edit.
    return self.Complete();
  } catch (...) {
    self.failure_ = std::current_exception();
    return CC_EOF;
  }
}

unsigned char TerminalInput::Complete() {
  if (completer_ == nullptr) return CC_ERROR;
  const LineInfo* line = el_line(editor_);
  std::string before(line->buffer, line->cursor);
  std::optional<Completion> completion =
      CompleteQuery(utf8_ ? Utf8ToCp437(before) : before, *completer_);
  if (!completion) return CC_ERROR;
  std::string shown = utf8_ ? Cp437ToUtf8(completion->Text) : completion->Text;
  const LineInfoW* wide = el_wline(editor_);
  auto typed_before = static_cast<int>(wide->cursor - wide->buffer);
  // The characters behind the cursor plus the completed text: with 10 typed, the cursor after the
  // fourth and 6 to insert, 6 + 6 = 12. This is checked before the deletion, so a refused
  // completion leaves the line as it was.
  auto length_after = static_cast<size_t>(wide->lastchar - wide->buffer - typed_before) +
                      static_cast<size_t>(Columns(shown));
  if (length_after > MaxInputLine) return CC_ERROR;
  el_deletestr(editor_, typed_before);
  el_insertstr(editor_, shown.c_str());
  if (completion->Candidates.empty()) return CC_REFRESH;
  screen_.LineEnd();
  for (const std::string& row : CandidateRows(completion->Candidates, completion->More)) {
    screen_.Write(row);
    screen_.LineEnd();
  }
  // The rows must be out before libedit draws the prompt and the line again below them.
  screen_.Flush();
  return CC_REDISPLAY;
}

}  // namespace qm
