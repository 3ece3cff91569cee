#include "datafile/six_bit.h"

#include <cmath>

#include "base/numbers.h"
#include "datafile/codec_error.h"

namespace qm {
namespace {

char CharacterFor(int six_bit_value, CharBias bias) {
  double code = RoundHalfEven(static_cast<float>(six_bit_value) + bias);
  // Only a value that really occurs can fail: with bias 193 the value 62 still gives 255, but 63
  // gives 256 and throws. The negated test refuses a NaN as well.
  if (!(code >= 0 && code <= 255)) throw CodecError("a character code outside 0 to 255");
  return static_cast<char>(static_cast<uint8_t>(code));
}

int LowValue(uint8_t byte) { return byte & 63; }

int HighValue(uint8_t b1, uint8_t b2, uint8_t b3) {
  // The divisors move each byte's top two bits to their place in the value: C0, 40 and 80 give 3 +
  // 4 + 32 = 39.
  return (b1 & 192) / 64 + (b2 & 192) / 16 + (b3 & 192) / 4;
}

// Unpacks `groups` three-byte groups: first the low six bits of every byte, then one
// character from the top bits of each group.
std::string Unpack(std::span<const uint8_t> bytes, CharBias bias) {
  // At a whole CharBias from 0 to 192 every value gives its code as it is, with nothing to round
  // and no code out of range: the files' common case, and the one a lookup meets most.
  // A bias out of range, infinite or not a number is never cast: only the rounding path meets it.
  bool direct = bias >= 0 && bias <= MaxCharBias && bias == std::floor(bias);
  int whole = direct ? static_cast<int>(bias) : 0;
  auto character = [direct, whole, bias](int value) {
    return direct ? static_cast<char>(value + whole) : CharacterFor(value, bias);
  };
  std::string text(bytes.size() + bytes.size() / 3, '\0');
  size_t length = 0;
  for (uint8_t byte : bytes) text[length++] = character(LowValue(byte));
  for (size_t g = 0; g + 2 < bytes.size(); g += 3)
    text[length++] = character(HighValue(bytes[g], bytes[g + 1], bytes[g + 2]));
  return text;
}

// An encoder's bias: a whole number, so that every code stands for one six-bit value.
int WholeBias(CharBias bias) {
  // A fractional bias would make codes ambiguous: with 32.5 the values 11 and 12 become 43.5 and
  // 44.5, and both round to 44.
  if (bias != RoundHalfEven(bias) || bias < 0 || bias > MaxCharBias) {
    throw CodecError("CharBias " + std::to_string(bias) + " is not a whole number from 0 to " +
                     std::to_string(MaxCharBias));
  }
  return static_cast<int>(bias);
}

int SixBitValueOf(char c, int bias) {
  // The cast to uint8_t comes first because a signed char over 127 would otherwise be negative.
  int value = static_cast<uint8_t>(c) - bias;
  if (value < 0 || value > 63) {
    throw CodecError("character code " + std::to_string(static_cast<uint8_t>(c)) +
                     " is outside the six-bit alphabet from " + std::to_string(bias));
  }
  return value;
}

// The inverse of Unpack for `bytes.size()` bytes and the text's 4/3 as many characters.
void Pack(std::string_view text, CharBias bias, std::span<uint8_t> bytes) {
  size_t groups = bytes.size() / 3;
  // Both loops below index the text without further checks and rely on this exact length.
  if (text.size() != bytes.size() + groups) {
    throw CodecError("a text of " + std::to_string(text.size()) + " characters; " +
                     std::to_string(bytes.size()) + " bytes hold " +
                     std::to_string(bytes.size() + groups));
  }
  int whole = WholeBias(bias);
  // This pass assigns, leaving bits 6-7 clear, so the next one can OR its parts in. The value 39
  // splits into 3, 1 and 2, from the lowest bits up.
  for (size_t k = 0; k < bytes.size(); ++k)
    bytes[k] = static_cast<uint8_t>(SixBitValueOf(text[k], whole));
  for (size_t g = 0; g < groups; ++g) {
    int value = SixBitValueOf(text[bytes.size() + g], whole);
    bytes[3 * g] |= static_cast<uint8_t>((value & 3) << 6);
    bytes[3 * g + 1] |= static_cast<uint8_t>(((value >> 2) & 3) << 6);
    bytes[3 * g + 2] |= static_cast<uint8_t>(((value >> 4) & 3) << 6);
  }
}

}  // namespace

IndexEntry DecodeIndexRecord(std::span<const uint8_t, IndexRecordLength> record, CharBias bias) {
  IndexEntry entry;
  entry.EntryText = Unpack(record.first<12>(), bias);
  entry.EntryIssue = record[12];
  // The first marker wins; later ones are ordinary text. A marker in front gives an empty key and
  // position 1. Counting from 1 makes the position also the offset just after the marker, which
  // AfterMarker relies on.
  size_t marker = entry.EntryText.find_first_of(RouteKindMarkers);
  if (marker == std::string::npos) throw CodecError("an index record without a route marker");
  entry.EntryKind = RouteKindOfMarker(entry.EntryText[marker]);
  entry.MarkerPosition = static_cast<int>(marker) + 1;
  entry.EntryKey.assign(entry.EntryText, 0, marker);
  return entry;
}

std::string DecodeCallCell(std::span<const uint8_t, CallRecordLength> record, CharBias bias) {
  return Unpack(record, bias);
}

int DecodeBlockRef(std::string_view digits, CharBias bias) {
  if (digits.size() < 3) throw CodecError("a BlockRef of fewer than three characters");
  // Digits are code minus bias in single precision, as the codes were made.
  double n = 0;
  for (size_t k = 0; k < 3; ++k) {
    // A digit is not held to 0 to 63 here; only the total is checked.
    float digit = static_cast<float>(static_cast<uint8_t>(digits[k])) - bias;
    n = n * 64 + digit;
  }
  n = RoundHalfEven(n);
  // The digits 8, 0, 0 make 32768 and so give 0, which a caller cannot tell from a genuine
  // reference to 0.
  if (n > MaxBlockRef || n < 0) return 0;
  return static_cast<int>(n);
}

IndexRecordBytes EncodeIndexRecord(std::string_view text, int issue, CharBias bias) {
  if (issue < 0 || issue > 255)
    throw CodecError("issue " + std::to_string(issue) + " outside 0-255");
  IndexRecordBytes record{};
  // Only the first twelve bytes are packed; the issue is stored as it is, without the bias.
  Pack(text, bias, std::span<uint8_t>(record.data(), 12));
  record[12] = static_cast<uint8_t>(issue);
  return record;
}

CallRecordBytes EncodeCallCell(std::string_view text, CharBias bias) {
  CallRecordBytes record{};
  Pack(text, bias, record);
  return record;
}

std::string EncodeBlockRef(int n, CharBias bias) {
  if (n < 0 || n > MaxBlockRef)
    throw CodecError("BlockRef " + std::to_string(n) + " outside 0-32767");
  int whole = WholeBias(bias);
  std::string digits;
  // The highest digit goes first: 32767 gives 7, 63, 63. At the largest bias, 192, a digit of 63
  // becomes 255, which still fits a byte.
  for (int shift : {12, 6, 0}) digits.push_back(static_cast<char>(((n >> shift) & 63) + whole));
  return digits;
}

}  // namespace qm
