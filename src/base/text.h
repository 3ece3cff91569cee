#ifndef QM170_BASE_TEXT_H_
#define QM170_BASE_TEXT_H_

// Upper-casing and trimming of texts.

#include <string>
#include <string_view>

namespace qm {

// Texts are byte strings compared on unsigned codes; std::string's compare already does that,
// so these helpers cover only what it lacks.

// Upper-cases the letters a to z and nothing else.
std::string UpperCase(std::string_view text);

// Removes leading / trailing blanks (code 32 only; tabs and NUL stay).
std::string_view TrimLeadingBlanks(std::string_view text);
std::string_view TrimTrailingBlanks(std::string_view text);

}  // namespace qm

#endif  // QM170_BASE_TEXT_H_
