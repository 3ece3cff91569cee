/*
 * Settles which calls a lookup is asked for, from its arguments and standard input, and tells why
 * a call can name no key. The blank-line filter and the problem check share one normal form, yet
 * the lists keep each call as given, so a message can quote what was typed. A list that was read
 * without error may still hold calls that CallProblem refuses.
 */
#include "readers/call_argument.h"

#include "base/text.h"
#include "common/printable_text.h"
#include "datafile/index_entry.h"

namespace qm::tool {

std::string QueryOfCall(std::string_view call) {
  return UpperCase(TrimTrailingBlanks(TrimLeadingBlanks(call)));
}

std::optional<std::string> CallProblem(std::string_view call) {
  std::string query = QueryOfCall(call);
  if (query.empty()) return "an empty call names no key: give a call such as K1ABC";
  // Appended piece by piece: GCC 12's false -Wrestrict warning (CMakeLists.txt).
  std::string quoted(1, '"');
  quoted += PrintableText(call);
  quoted += '"';
  for (char c : query) {
    // Where char is signed, a byte above 127 would be negative and pass for a control character in
    // the comparison with 32.
    auto code = static_cast<uint8_t>(c);
    if (c == ' ') {
      return quoted + " holds a blank, which no key of a list holds: give one call alone";
    }
    if (code < 32 || code == 127) {
      return quoted + " holds the control character " + PrintableText(std::string_view(&c, 1)) +
             ", which no key of a list holds: give the call in letters, digits and \"/\"";
    }
    if (RouteKindMarkers.find(c) != std::string_view::npos) {
      return quoted + " holds \"" + std::string(1, c) +
             "\", a route marker, which ends a key in the data file: leave it out of the call";
    }
  }
  return std::nullopt;
}

std::vector<std::string> CallsOfLines(std::istream& in) {
  std::vector<std::string> calls;
  for (std::string line; std::getline(in, line);) {
    // getline drops only the LF, so a line ended by CR LF still carries its CR.
    if (line.ends_with('\r')) line.pop_back();
    if (!QueryOfCall(line).empty()) calls.push_back(line);
  }
  return calls;
}

std::optional<std::string> ReadCallsFromInput(std::vector<std::string>& calls_given,
                                              std::istream& in, bool in_is_terminal) {
  if (calls_given.empty()) {
    if (in_is_terminal) return "give the calls to look up, or - to read them from standard input";
    calls_given = CallsOfLines(in);
    if (calls_given.empty()) return "standard input holds no call to look up";
    return std::nullopt;
  }
  std::vector<std::string> calls;
  bool read = false;
  for (const std::string& call : calls_given) {
    if (call != "-") {
      // Input calls take the place of the first "-"; a later one adds nothing, as the stream is
      // already drained: "- K1ABC -" gives the input's calls, then K1ABC.
      calls.push_back(call);
    } else if (!read) {
      std::vector<std::string> lines = CallsOfLines(in);
      calls.insert(calls.end(), lines.begin(), lines.end());
      read = true;
    }
  }
  calls_given = std::move(calls);
  if (calls_given.empty()) return "standard input holds no call to look up";
  return std::nullopt;
}

}  // namespace qm::tool
