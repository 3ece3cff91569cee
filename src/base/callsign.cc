/*
 * Checks a callsign's form in one pass over its characters, and separately picks the longest part
 * between slashes; the second does not require its input to pass the first.
 */
#include "base/callsign.h"

#include <algorithm>

namespace qm {
namespace {

bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsCallsign(std::string_view text) {
  // The length test comes first because front() and back() need a non-empty text.
  if (text.size() < 3 || text.size() > 11 || text.front() == '/' || text.back() == '/' ||
      text.find("//") != std::string_view::npos) {
    return false;
  }
  bool letter = false;
  bool digit = false;
  for (char c : text) {
    if (!IsLetter(c) && !IsDigit(c) && c != '/') return false;
    letter = letter || IsLetter(c);
    digit = digit || IsDigit(c);
  }
  return letter && digit;
}

std::string HomeCallOf(std::string_view call) {
  std::string_view longest;
  size_t start = 0;
  // At start == size one last, empty part is read, which also covers an empty call.
  while (start <= call.size()) {
    size_t end = std::min(call.find('/', start), call.size());
    std::string_view part = call.substr(start, end - start);
    if (part.size() > longest.size()) longest = part;
    start = end + 1;
  }
  return std::string(longest);
}

}  // namespace qm
