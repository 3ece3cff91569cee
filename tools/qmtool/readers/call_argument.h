#ifndef QM170_TOOLS_QMTOOL_CALL_ARGUMENT_H_
#define QM170_TOOLS_QMTOOL_CALL_ARGUMENT_H_

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::tool {

// A call given to qmtool lookup, as qm170 takes a typed query: its blanks at both ends dropped,
// upper-cased.
std::string QueryOfCall(std::string_view call);

// Why `call`, taken as QueryOfCall takes it, names no key a list can hold: it is empty, or
// holds a blank, a control character or a route marker. Empty when it may be looked up.
std::optional<std::string> CallProblem(std::string_view call);

// The calls of standard input, one a line; lines that are blank are passed over.
std::vector<std::string> CallsOfLines(std::istream& in);

// Replaces "-" among `calls_given`, or no call at all when `in` is no terminal, with the calls
// `in` holds; a message when that leaves no call, or there is none and `in` is a terminal.
std::optional<std::string> ReadCallsFromInput(std::vector<std::string>& calls_given,
                                              std::istream& in, bool in_is_terminal);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_CALL_ARGUMENT_H_
