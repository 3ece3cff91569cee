#ifndef QM170_BASE_CODE_PAGE_H_
#define QM170_BASE_CODE_PAGE_H_

// Code page 437 on a UTF-8 screen and keyboard, and in the readers' UTF-8 output.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace qm {

// Code page 437, the character set of the route lists and their text files, on a UTF-8 screen.
// Every byte has a visible glyph: the control codes show as the symbols a DOS screen draws for
// them, so no byte of a file can reach a terminal as a control sequence.

// The glyph of `byte` (NUL shows as a blank).
char32_t Cp437Glyph(uint8_t byte);

// Text typed on a UTF-8 keyboard back in code page 437; a character the code page lacks, and
// each malformed sequence, becomes "?".
std::string Utf8ToCp437(std::string_view typed);

// Each byte of `bytes` as its glyph in UTF-8.
std::string Cp437ToUtf8(std::string_view bytes);

}  // namespace qm

#endif  // QM170_BASE_CODE_PAGE_H_
