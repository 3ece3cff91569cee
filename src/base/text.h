#ifndef QM170_BASE_TEXT_H_
#define QM170_BASE_TEXT_H_

// Upper-casing, trimming and the words of texts.

#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Texts are byte strings compared on unsigned codes; std::string's compare already does that,
// so these helpers cover only what it lacks.

// The longest text the program holds.
inline constexpr size_t MaxTextLength = 32767;

// Upper-cases the letters a to z and nothing else.
std::string UpperCase(std::string_view text);

// Removes leading / trailing blanks (code 32 only; tabs and NUL stay).
std::string_view TrimLeadingBlanks(std::string_view text);
std::string_view TrimTrailingBlanks(std::string_view text);

// The words of `text` between runs of the characters of `blanks`.
std::vector<std::string_view> Words(std::string_view text, std::string_view blanks = " ");

// `text` with blanks after it up to `width`, for a column; a longer text stays whole.
inline std::string PaddedWithBlanks(std::string_view text, size_t width) {
  std::string padded(text);
  if (padded.size() < width) padded.resize(width, ' ');
  return padded;
}

}  // namespace qm

#endif  // QM170_BASE_TEXT_H_
