#ifndef QM170_TOOLS_QMTOOL_READERS_CALL_ARGUMENT_H_
#define QM170_TOOLS_QMTOOL_READERS_CALL_ARGUMENT_H_

#include <cstddef>
#include <istream>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace qm::tool {

// The calls of a stream, one a line, read one at a time so that a run holds one line however
// long its input; lines that are blank are passed over, a CR before the line's end dropped.
class CallLines {
 public:
  explicit CallLines(std::istream& in) : in_(in) {}

  // The next call, blanks at its ends kept for NormalisedCall to drop; nullopt at the end. A
  // line longer than any call is kept in part, as long as still shows that it is too long.
  std::optional<std::string_view> Next();
  // The number of the line Next read last, counted from 1.
  size_t LineNumber() const { return line_number_; }

 private:
  std::istream& in_;
  std::string line_;
  size_t line_number_ = 0;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_READERS_CALL_ARGUMENT_H_
