#include "readers/call_argument.h"

#include "common/normalised_call.h"

namespace qm::tool {
namespace {

// Enough of a line to show that it is longer than any call, with room for blanks at its ends.
constexpr size_t kKeptBytes = 4 * kMaxCallLength;

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

std::optional<std::string_view> CallLines::Next() {
  std::streambuf& input = *in_.rdbuf();
  using Traits = std::streambuf::traits_type;
  for (;;) {
    line_.clear();
    bool more = false;  // bytes past those kept
    Traits::int_type c = input.sbumpc();
    if (Traits::eq_int_type(c, Traits::eof())) return std::nullopt;
    ++line_number_;
    for (; !Traits::eq_int_type(c, Traits::eof()) && Traits::to_char_type(c) != '\n';
         c = input.sbumpc()) {
      char byte = Traits::to_char_type(c);
      if (line_.size() < kKeptBytes) {
        line_ += byte;
      } else if (byte != ' ' && byte != '\r') {
        more = true;
      }
    }
    if (line_.ends_with('\r')) line_.pop_back();
    // What is past the bytes kept makes the call longer still; it adds no fault of its own.
    if (more) line_.append(kMaxCallLength, 'X');
    if (!IsBlankLine(line_)) return line_;
  }
}

}  // namespace qm::tool
