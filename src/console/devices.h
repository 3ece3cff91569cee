#ifndef QM170_CONSOLE_DEVICES_H_
#define QM170_CONSOLE_DEVICES_H_

// The devices behind the console: where output goes and answers come from.

#include <optional>
#include <string>
#include <string_view>

#include "console/completion.h"

namespace qm {

// The longest input line; the rest of a longer line is dropped.
inline constexpr size_t MaxInputLine = 255;

// Where console output goes: the screen, or a redirected stream.
class OutputDevice {
 public:
  virtual ~OutputDevice() = default;
  virtual void Write(std::string_view text) = 0;
  virtual void LineEnd() = 0;
  virtual void Clear() = 0;
  virtual void Flush() = 0;
  // The screen wraps at 80 columns; a redirected stream counts columns since the last line end.
  virtual bool IsScreen() const = 0;
  // The columns `text` takes when written at `column`; the screen widens tabs.
  virtual int DisplayWidth(std::string_view text, int /*column*/) const {
    return static_cast<int>(text.size());
  }
};

// Where answers come from: the keyboard, or a redirected stream.
class InputDevice {
 public:
  virtual ~InputDevice() = default;
  // One line without its line end, at most MaxInputLine characters; nullopt at the end of input.
  virtual std::optional<std::string> ReadLine() = 0;
  // A line typed at the query prompt: the keyboard keeps it for recall and completes callsigns
  // through `completer`.
  virtual std::optional<std::string> ReadQuery(KeyCompleter& /*completer*/) { return ReadLine(); }
  // The keyboard echoes what is typed and moves to the next line at Enter.
  virtual bool IsKeyboard() const = 0;
  // Waits for one key press (only asked of the keyboard).
  virtual void WaitForKey() {}
};

}  // namespace qm

#endif  // QM170_CONSOLE_DEVICES_H_
