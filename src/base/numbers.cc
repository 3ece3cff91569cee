#include "base/numbers.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace qm {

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
  if (!mantissa_digits) return 0;
  if (i < compact.size() &&
      (compact[i] == 'E' || compact[i] == 'e' || compact[i] == 'D' || compact[i] == 'd')) {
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

}  // namespace qm
