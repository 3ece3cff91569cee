#include "datafile/six_bit.h"

#include <cmath>
#include <stdexcept>

#include "base/fatal_error.h"
#include "base/numbers.h"

namespace qm {
namespace {

char CharacterFor(int six_bit_value, CharBias bias) {
  double code = RoundHalfEven(static_cast<float>(six_bit_value) + bias);
  if (!(code >= 0 && code <= 255)) throw FatalError(kIllegalFunctionCall);
  return static_cast<char>(static_cast<uint8_t>(code));
}

int LowValue(uint8_t byte) { return byte & 63; }

int HighValue(uint8_t b1, uint8_t b2, uint8_t b3) {
  return (b1 & 192) / 64 + (b2 & 192) / 16 + (b3 & 192) / 4;
}

// Unpacks `groups` three-byte groups: first the low six bits of every byte, then one
// character from the top bits of each group.
std::string Unpack(std::span<const uint8_t> bytes, CharBias bias, auto&& on_character) {
  std::string text;
  for (uint8_t byte : bytes) {
    text.push_back(CharacterFor(LowValue(byte), bias));
    on_character(text);
  }
  for (size_t g = 0; g + 2 < bytes.size(); g += 3) {
    text.push_back(CharacterFor(HighValue(bytes[g], bytes[g + 1], bytes[g + 2]), bias));
    on_character(text);
  }
  return text;
}

int SixBitValueOf(char c, int bias) {
  int value = static_cast<uint8_t>(c) - bias;
  if (value < 0 || value > 63) {
    throw std::invalid_argument("character code " + std::to_string(static_cast<uint8_t>(c)) +
                                " is outside the six-bit alphabet from " + std::to_string(bias));
  }
  return value;
}

// The inverse of Unpack for `bytes.size()` bytes and the text's 4/3 as many characters.
void Pack(std::string_view text, int bias, std::span<uint8_t> bytes) {
  size_t groups = bytes.size() / 3;
  if (text.size() != bytes.size() + groups) throw std::invalid_argument("wrong text length");
  for (size_t k = 0; k < bytes.size(); ++k)
    bytes[k] = static_cast<uint8_t>(SixBitValueOf(text[k], bias));
  for (size_t g = 0; g < groups; ++g) {
    int value = SixBitValueOf(text[bytes.size() + g], bias);
    bytes[3 * g] |= static_cast<uint8_t>((value & 3) << 6);
    bytes[3 * g + 1] |= static_cast<uint8_t>(((value >> 2) & 3) << 6);
    bytes[3 * g + 2] |= static_cast<uint8_t>(((value >> 4) & 3) << 6);
  }
}

}  // namespace

IndexEntry DecodeIndexRecord(std::span<const uint8_t, IndexRecordLength> record, CharBias bias) {
  IndexEntry entry;
  entry.EntryText = Unpack(record.first<12>(), bias, [&entry](const std::string& text) {
    if (entry.MarkerPosition != 0) return;
    size_t marker = RouteKindMarkers.find(text.back());
    if (marker == std::string_view::npos) return;
    entry.MarkerPosition = static_cast<int>(text.size());
    entry.EntryKind = std::string(1, text.back());
  });
  entry.EntryIssue = record[12];
  entry.EntryIssueText = std::to_string(entry.EntryIssue);
  if (entry.MarkerPosition == 0) throw FatalError(kIllegalFunctionCall);
  entry.EntryKey = entry.EntryText.substr(0, entry.MarkerPosition - 1);
  return entry;
}

std::string DecodeCallCell(std::span<const uint8_t, CallRecordLength> record, CharBias bias) {
  return Unpack(record, bias, [](const std::string&) {});
}

int DecodeBlockRef(const IndexEntry& entry, CharBias bias) {
  size_t first = static_cast<size_t>(entry.MarkerPosition);
  if (entry.MarkerPosition < 1 || first + 3 > entry.EntryText.size()) {
    throw FatalError(kIllegalFunctionCall);
  }
  // Digits are code minus bias in single precision, as the codes were made.
  double n = 0;
  for (size_t k = first; k < first + 3; ++k) {
    float digit = static_cast<float>(static_cast<uint8_t>(entry.EntryText[k])) - bias;
    n = n * 64 + digit;
  }
  n = RoundHalfEven(n);
  if (n > MaxBlockRef || n < 0) return 0;
  return static_cast<int>(n);
}

IndexRecordBytes EncodeIndexRecord(std::string_view text, int issue, int bias) {
  if (issue < 0 || issue > 255) throw std::invalid_argument("issue outside 0-255");
  IndexRecordBytes record{};
  Pack(text, bias, std::span<uint8_t>(record.data(), 12));
  record[12] = static_cast<uint8_t>(issue);
  return record;
}

CallRecordBytes EncodeCallCell(std::string_view text, int bias) {
  CallRecordBytes record{};
  Pack(text, bias, record);
  return record;
}

std::string EncodeBlockRef(int n, int bias) {
  if (n < 0 || n > MaxBlockRef) throw std::invalid_argument("BlockRef outside 0-32767");
  if (bias < 0 || bias > 192) throw std::invalid_argument("bias outside 0-192");
  std::string digits;
  for (int shift : {12, 6, 0}) digits.push_back(static_cast<char>(((n >> shift) & 63) + bias));
  return digits;
}

}  // namespace qm
