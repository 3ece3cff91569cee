/*
 * Trims a call, checks it byte by byte and upper-cases it, or words the reason it was refused.
 * NormalisedCall and CallBuffer share Trimmed and Read, so both accept the same texts; only the
 * former goes on to build a message. PortableHomeCall takes its key as it stands, without trimming
 * or checking it.
 */
#include "common/normalised_call.h"

#include <algorithm>
#include <cstdint>

#include "base/callsign.h"
#include "base/text.h"
#include "common/printable_text.h"
#include "datafile/index_entry.h"

namespace qm::tool {
namespace {

std::string_view Trimmed(std::string_view text) {
  return TrimTrailingBlanks(TrimLeadingBlanks(text));
}

// A key holds printable ASCII: anything else is why `text` (trimmed) names none.
enum class CallFault { kNone, kEmpty, kLong, kBlank, kControl, kNotAscii, kMarker };

struct Reading {
  CallFault Fault = CallFault::kNone;
  char Character = 0;  // the character at fault
};

// Reports the first fault met: emptiness and length before the characters, then those from left to
// right.
Reading Read(std::string_view call, CallForm form) {
  if (call.empty()) return {CallFault::kEmpty};
  // CallBuffer::Normalise relies on this bound: its buffer has room for exactly this many bytes.
  if (call.size() > kMaxCallLength) return {CallFault::kLong};
  for (char c : call) {
    // Where char is signed, 0xC3 would be negative and pass for a control character.
    auto code = static_cast<uint8_t>(c);
    if (c == ' ') return {CallFault::kBlank, c};
    if (code < 32 || code == 127) return {CallFault::kControl, c};
    if (code > 127) return {CallFault::kNotAscii, c};
    // "K1ABC?" fails as a key, since "?" is a route marker, but passes as a pattern.
    bool wildcard = form == CallForm::kPattern && (c == '?' || c == '*');
    if (!wildcard && RouteKindMarkers.find(c) != std::string_view::npos)
      return {CallFault::kMarker, c};
  }
  return {};
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string ProblemOf(std::string_view text, Reading reading) {
  std::string quoted = "\"" + PrintableText(text) + "\"";
  switch (reading.Fault) {
    case CallFault::kNone:
      return {};
    case CallFault::kEmpty:
      return "an empty call names no key: give a call such as K1ABC";
    case CallFault::kLong:
      return "a call longer than " + std::to_string(kMaxCallLength) +
             " characters names no key of a list: give one call alone";
    case CallFault::kBlank:
      return quoted + " holds a blank, which no key of a list holds: give one call alone";
    case CallFault::kControl:
      return quoted + " holds the control character " +
             PrintableText(std::string_view(&reading.Character, 1)) +
             ", which no key of a list holds: give the call in letters, digits and \"/\"";
    case CallFault::kNotAscii:
      return quoted +
             " holds a character outside ASCII, which no key of a list holds: give the call in "
             "letters, digits and \"/\"";
    case CallFault::kMarker:
      return quoted + " holds \"" + std::string(1, reading.Character) +
             "\", a route marker, which ends a key in the data file: leave it out of the call";
  }
  return {};
}

}  // namespace

NormalisedCall::NormalisedCall(std::string_view text, CallForm form) {
  std::string_view call = Trimmed(text);
  Reading reading = Read(call, form);
  // Each fault has a non-empty message, which Accepted() relies on, so exactly one of key_ and
  // problem_ ends up filled.
  if (reading.Fault != CallFault::kNone) {
    problem_ = ProblemOf(text, reading);
    return;
  }
  key_ = UpperCase(call);
}

std::optional<std::string_view> CallBuffer::Normalise(std::string_view text, CallForm form) {
  std::string_view call = Trimmed(text);
  if (Read(call, form).Fault != CallFault::kNone) return std::nullopt;
  // Overwrites the bytes that an earlier returned view still points to.
  std::transform(call.begin(), call.end(), bytes_.begin(), Upper);
  return std::string_view(bytes_.data(), call.size());
}

std::optional<std::string> PortableHomeCall(std::string_view key) {
  if (key.starts_with('*') || key.find('/') == std::string_view::npos) return std::nullopt;
  std::string home = HomeCallOf(key);
  // "AB/CD" gets this far and stops here; "DL/G1AHK" gives "G1AHK".
  if (!IsCallsign(home)) return std::nullopt;
  return home;
}

}  // namespace qm::tool
