/*
 * Encodes a code point by its size into one to four bytes, and decodes with a small state machine
 * fed one byte per call. A lead byte sets how many continuation bytes are due, the smallest value
 * they may form and the first payload bits. Each continuation byte then shifts in six more bits,
 * and the range checks wait for the last one.
 */
#include "base/utf8.h"

namespace qm {

void AppendUtf8(char32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    // U+2592 takes this branch and becomes E2 96 92.
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

Utf8Decoder::Step Utf8Decoder::Take(unsigned char byte) {
  bool continuation = (byte & 0xC0) == 0x80;
  if (remaining_ > 0) {
    if (!continuation) {
      // With the count cleared, the same byte is read as the start of a new sequence when the
      // caller passes it again.
      remaining_ = 0;
      return {Step::kMalformed, 0, true};
    }
    code_point_ = (code_point_ << 6) | (byte & 0x3F);
    if (--remaining_ > 0) return {Step::kIncomplete, 0, false};
    bool surrogate = code_point_ >= 0xD800 && code_point_ <= 0xDFFF;
    // C0 AF gives 0x2F, below the minimum of 0x80 for two bytes, so the overlong form is refused
    // here.
    if (code_point_ < minimum_ || code_point_ > 0x10FFFF || surrogate) {
      return {Step::kMalformed, 0, false};
    }
    return {Step::kCharacter, code_point_, false};
  }
  if (byte < 0x80) return {Step::kCharacter, byte, false};
  if (byte >= 0xC0 && byte < 0xE0) {
    remaining_ = 1;
    minimum_ = 0x80;
    code_point_ = byte & 0x1F;
  } else if (byte >= 0xE0 && byte < 0xF0) {
    remaining_ = 2;
    minimum_ = 0x800;
    code_point_ = byte & 0x0F;
  } else if (byte >= 0xF0 && byte < 0xF8) {
    remaining_ = 3;
    minimum_ = 0x10000;
    code_point_ = byte & 0x07;
  } else {
    return {Step::kMalformed, 0, false};
  }
  return {Step::kIncomplete, 0, false};
}

}  // namespace qm
