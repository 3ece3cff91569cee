/*
 * Converts between 56-byte records and text of up to 64 characters. Decoding collects all 64
 * characters in a fixed array before shrinking blanks, because a run may cross from the 56
 * characters in the upper bits into the eight spread over the low bits. Encoding pads and checks
 * the text before it packs a byte.
 */
#include "datafile/text_block.h"

#include <array>

#include "datafile/codec_error.h"

namespace qm {

namespace {

// Appends `text` to `out` with every run of blanks shrunk to one. Sized once and filled through
// a pointer: this runs for every text block that start-up and a lookup decode.
void AppendShrunk(std::string_view text, std::string& out) {
  size_t start = out.size();
  // `text` must not point into `out`, as this resize may move the storage.
  out.resize(start + text.size());
  char* next = out.data() + start;
  bool after_blank = false;
  for (char c : text) {
    // The flag starts false for each call, so a blank already at the end of `out` does not swallow
    // the first one here.
    if (c == ' ' && after_blank) continue;
    after_blank = c == ' ';
    *next++ = c;
  }
  out.resize(static_cast<size_t>(next - out.data()));
}

}  // namespace

std::string ShrinkBlankRuns(std::string_view text) {
  std::string result;
  AppendShrunk(text, result);
  return result;
}

void AppendTextBlock(std::span<const uint8_t, TextRecordLength> record, std::string& text) {
  std::array<char, TextBlockLength> characters;
  for (size_t k = 0; k < TextRecordLength; ++k) characters[k] = static_cast<char>(record[k] >> 1);
  for (size_t g = 0; g < 8; ++g) {
    int code = 0;
    for (size_t j = 0; j < 7; ++j) code |= (record[7 * g + j] & 1) << j;
    characters[TextRecordLength + g] = static_cast<char>(code);
  }
  AppendShrunk(std::string_view(characters.data(), characters.size()), text);
}

std::string DecodeTextBlock(std::span<const uint8_t, TextRecordLength> record) {
  std::string text;
  AppendTextBlock(record, text);
  return text;
}

TextRecordBytes EncodeTextBlock(std::string_view text) {
  if (text.size() > TextBlockLength)
    throw CodecError("a text block holds 64 characters, not " + std::to_string(text.size()));
  std::string padded(text);
  padded.resize(TextBlockLength, ' ');
  for (char c : padded) {
    // The cast comes first because a signed char would make 0x80 negative and let it pass.
    if (static_cast<uint8_t>(c) > 127)
      throw CodecError("character code " + std::to_string(static_cast<uint8_t>(c)) + " over 127");
  }
  TextRecordBytes record{};
  for (int k = 0; k < TextRecordLength; ++k) record[k] = static_cast<uint8_t>(padded[k] << 1);
  for (int g = 0; g < 8; ++g) {
    int code = static_cast<uint8_t>(padded[TextRecordLength + g]);
    // The shift above left bit 0 clear, so OR adds this bit without touching the other character.
    for (int j = 0; j < 7; ++j) record[7 * g + j] |= static_cast<uint8_t>((code >> j) & 1);
  }
  return record;
}

}  // namespace qm
