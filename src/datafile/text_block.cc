#include "datafile/text_block.h"

#include "base/fatal_error.h"

namespace qm {

std::string ShrinkBlankRuns(std::string_view text) {
  std::string result;
  for (char c : text) {
    if (c == ' ' && !result.empty() && result.back() == ' ') continue;
    result.push_back(c);
  }
  return result;
}

std::string DecodeTextBlock(std::span<const uint8_t, TextRecordLength> record) {
  std::string text;
  for (uint8_t byte : record) text.push_back(static_cast<char>(byte >> 1));
  for (int g = 0; g < 8; ++g) {
    int code = 0;
    for (int j = 0; j < 7; ++j) code |= (record[7 * g + j] & 1) << j;
    text.push_back(static_cast<char>(code));
  }
  return ShrinkBlankRuns(text);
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
