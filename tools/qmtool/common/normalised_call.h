#ifndef QM170_TOOLS_QMTOOL_COMMON_NORMALISED_CALL_H_
#define QM170_TOOLS_QMTOOL_COMMON_NORMALISED_CALL_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qm::tool {

// The longest call any of qmtool's doors takes; no key of a list comes near it.
inline constexpr size_t kMaxCallLength = 64;

// What a call given to qmtool stands for: a key of the index, or a find pattern, whose "*" and
// "?" stand for characters of keys.
enum class CallForm { kKey, kPattern };

// A call as every door of qmtool reads it (the command line, standard input, the web's API and
// page, the CALL of a log), as qm170 reads a typed query: blanks at both ends dropped,
// upper-cased. A call that no key of a list could be is refused, with the one message every
// door gives: empty, longer than kMaxCallLength, or holding a blank, a control character, a
// byte outside ASCII or (a key) a route marker, which ends a key in the data file. "HELP",
// "*W5QRM" and portable calls are keys like any other.
class NormalisedCall {
 public:
  explicit NormalisedCall(std::string_view text, CallForm form = CallForm::kKey);

  bool Accepted() const { return problem_.empty(); }
  // The call as the index holds it; empty when refused.
  const std::string& Key() const { return key_; }
  // Why the call was refused, quoting it harmlessly; empty when accepted.
  const std::string& Problem() const { return problem_; }

 private:
  std::string key_;
  std::string problem_;
};

// The same reading without allocating, for a reader that meets a call in each of millions of
// records and counts, never reports, the ones refused.
class CallBuffer {
 public:
  // The call `text` stands for, written into this buffer; nullopt when NormalisedCall would
  // refuse it. The view lasts until the next call of Normalise.
  std::optional<std::string_view> Normalise(std::string_view text, CallForm form = CallForm::kKey);

 private:
  std::array<char, kMaxCallLength> bytes_{};
};

// The home call whose routes qmtool gives for `key` when the list lacks the key itself: for a
// call with a portable part (G1AHK/A, DL/G1AHK, G1AHK/P), its longest part, when that is a
// callsign; nullopt for any other key (references, calls without "/").
std::optional<std::string> PortableHomeCall(std::string_view key);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_COMMON_NORMALISED_CALL_H_
