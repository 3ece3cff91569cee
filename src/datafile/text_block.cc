#include "datafile/text_block.h"

#include <array>

#include "base/fatal_error.h"

namespace qm {

std::string ShrinkBlankRuns(std::string_view text) {
  // Sized once and filled by index: this runs for every text block a lookup shows.
  std::string result(text.size(), '\0');
  size_t length = 0;
  for (char c : text) {
    if (c == ' ' && length > 0 && result[length - 1] == ' ') continue;
    result[length++] = c;
  }
  result.resize(length);
  return result;
}

std::string DecodeTextBlock(std::span<const uint8_t, TextRecordLength> record) {
  std::array<char, TextBlockLength> text;
  for (size_t k = 0; k < TextRecordLength; ++k) text[k] = static_cast<char>(record[k] >> 1);
  for (size_t g = 0; g < 8; ++g) {
    int code = 0;
    for (size_t j = 0; j < 7; ++j) code |= (record[7 * g + j] & 1) << j;
    text[TextRecordLength + g] = static_cast<char>(code);
  }
  return ShrinkBlankRuns(std::string_view(text.data(), text.size()));
}

TextRecordBytes EncodeTextBlock(std::string_view text) {
  if (text.size() > TextBlockLength)
    throw FatalError("a text block holds 64 characters, not " + std::to_string(text.size()));
  std::string padded(text);
  padded.resize(TextBlockLength, ' ');
  for (char c : padded) {
    if (static_cast<uint8_t>(c) > 127)
      throw FatalError("character code " + std::to_string(static_cast<uint8_t>(c)) + " over 127");
  }
  TextRecordBytes record{};
  for (int k = 0; k < TextRecordLength; ++k) record[k] = static_cast<uint8_t>(padded[k] << 1);
  for (int g = 0; g < 8; ++g) {
    int code = static_cast<uint8_t>(padded[TextRecordLength + g]);
    for (int j = 0; j < 7; ++j) record[7 * g + j] |= static_cast<uint8_t>((code >> j) & 1);
  }
  return record;
}

}  // namespace qm
