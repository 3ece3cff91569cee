#ifndef QM170_TOOLS_QMTOOL_PRINTABLE_TEXT_H_
#define QM170_TOOLS_QMTOOL_PRINTABLE_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace qm::tool {

// What qmtool's messages quote comes from files anyone may have written: shown raw, an escape
// sequence in it would act on the reader's terminal and a NUL would cut the message short.

// `text` as a terminal shows it harmlessly: NUL as \0, every other control character (C0, DEL
// and C1) and every byte that is no part of valid UTF-8 as \xHH, a byte order mark as <BOM>;
// valid UTF-8 characters stay as they are.
std::string PrintableText(std::string_view text);

// One character of a UTF-8 text.
struct Utf8Character {
  char32_t Code = 0;  // the code point; for an invalid byte, the byte itself
  size_t Length = 1;  // bytes it takes
  bool Valid = false;
};

// The character that starts at byte `position` of `text`.
Utf8Character Utf8CharacterAt(std::string_view text, size_t position);

// "U+00FC".
std::string CodePointName(char32_t code);

// How a character outside ASCII can be written in ASCII, as in "ue" for "ü"; empty when there
// is no usual way.
std::string AsciiSpellingOf(char32_t code);

// The 1-based column, counted in characters, of byte `position` of a UTF-8 line.
int ColumnOf(std::string_view line, size_t position);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_PRINTABLE_TEXT_H_
