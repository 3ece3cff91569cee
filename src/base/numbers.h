#ifndef QM170_BASE_NUMBERS_H_
#define QM170_BASE_NUMBERS_H_

// Rounding and the numeric value of a text.

#include <cstddef>
#include <optional>
#include <string_view>

namespace qm {

// Nearest integer, an exact half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);

// The numeric value of a text: blanks, tabs, CR and LF are skipped anywhere; a sign, digits,
// a decimal point and an exponent (E or D) are read up to the first character that cannot
// continue the number. A text without a number gives 0.
double NumericValue(std::string_view text);

// The value of a text of decimal digits alone, at most `most_digits` of them (so that it fits);
// nullopt for an empty text, a longer one, or one with any other character.
std::optional<int> DigitsValue(std::string_view text, size_t most_digits = 9);

// The value of the `count` decimal digits at `text`, 1 to 8 of them, read as one word of eight
// bytes and without a branch for each: eight bytes from `text` must be there to be read, and
// those after the digits do not count. nullopt when one of the digits is none.
std::optional<int> DigitsValueInWord(const char* text, size_t count);

}  // namespace qm

#endif  // QM170_BASE_NUMBERS_H_
