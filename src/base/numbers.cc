#include "base/numbers.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qm {

// nearbyint follows the current rounding mode; halves go to even under the default one, so
// changing the mode would change this result.
double RoundHalfEven(double value) { return std::nearbyint(value); }

namespace {

bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double NumericValue(std::string_view text) {
  std::string compact;
  for (char c : text) {
    if (!IsSkipped(c)) compact.push_back(c);
  }
  // Collect the longest prefix that forms a number, in the form strtod understands.
  std::string number;
  size_t i = 0;
  if (i < compact.size() && (compact[i] == '+' || compact[i] == '-'))
    number.push_back(compact[i++]);
  bool mantissa_digits = false;
  while (i < compact.size() && IsDigit(compact[i])) {
    number.push_back(compact[i++]);
    mantissa_digits = true;
  }
  if (i < compact.size() && compact[i] == '.') {
    number.push_back(compact[i++]);
    while (i < compact.size() && IsDigit(compact[i])) {
      number.push_back(compact[i++]);
      mantissa_digits = true;
    }
  }
  // "-", "." and "E5" end here with 0, before any exponent is looked at.
  if (!mantissa_digits) return 0;
  if (i < compact.size() &&
      (compact[i] == 'E' || compact[i] == 'e' || compact[i] == 'D' || compact[i] == 'd')) {
    // Kept apart until a digit turns up, so "1E+" still reads as 1. The letter is always written
    // as "e" because strtod does not know D.
    std::string exponent = "e";
    size_t j = i + 1;
    if (j < compact.size() && (compact[j] == '+' || compact[j] == '-'))
      exponent.push_back(compact[j++]);
    bool exponent_digits = false;
    while (j < compact.size() && IsDigit(compact[j])) {
      exponent.push_back(compact[j++]);
      exponent_digits = true;
    }
    if (exponent_digits) number += exponent;
  }
  return std::strtod(number.c_str(), nullptr);
}

std::optional<int> DigitsValue(std::string_view text, size_t most_digits) {
  if (text.empty() || text.size() > most_digits) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<int> DigitsValueInWord(const char* text, size_t count) {
  uint64_t word = 0;
  std::memcpy(&word, text, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  constexpr uint64_t kEach = 0x0101010101010101;
  const uint64_t taken = ~uint64_t{0} >> (64 - 8 * count);
  // A digit is 0x30 to 0x39: 3 in its high half, and still 3 with 6 added.
  uint64_t high_halves = (word & 0xF0 * kEach) | ((word + 0x06 * kEach) & 0xF0 * kEach) >> 4;
  if ((high_halves & taken) != (0x33 * kEach & taken)) return std::nullopt;
  // Shifted up so that the missing leading digits are zeros, then joined in pairs, in fours and
  // in eights, the first digit in the lowest byte.
  uint64_t digits = (word & 0x0F * kEach) << (64 - 8 * count);
  digits = (digits * (10 * 256 + 1)) >> 8 & 0x00FF00FF00FF00FF;
  digits = (digits * (100 * 65536 + 1)) >> 16 & 0x0000FFFF0000FFFF;
  digits = (digits * (10000 * (uint64_t{1} << 32) + 1)) >> 32;
  return static_cast<int>(digits);
}

}  // namespace qm
