#ifndef QM170_BASE_NUMBERS_H_
#define QM170_BASE_NUMBERS_H_

// Rounding and the numeric value of a text.

#include <string_view>

namespace qm {

// Nearest integer, an exact half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);

// The numeric value of a text: blanks, tabs, CR and LF are skipped anywhere; a sign, digits,
// a decimal point and an exponent (E or D) are read up to the first character that cannot
// continue the number. A text without a number gives 0.
double NumericValue(std::string_view text);

}  // namespace qm

#endif  // QM170_BASE_NUMBERS_H_
