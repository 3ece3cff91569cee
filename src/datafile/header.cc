/*
 * Turns header text records into eighteen strings and back. Decoding joins the records first and
 * cuts the joined text at its NULs, so a string may run across a record boundary. Encoding joins
 * the strings with their NULs, checks the result, pads it and slices it into nine blocks.
 */
#include "datafile/header.h"

#include "datafile/codec_error.h"
#include "datafile/text_block.h"

namespace qm {

HeaderStrings DecodeHeaderBlocks(std::span<const TextRecordBytes> records) {
  std::string text;
  text.reserve(records.size() * TextBlockLength);
  for (const TextRecordBytes& record : records) AppendTextBlock(record, text);
  HeaderStrings strings;
  size_t start = 0;
  for (int e = 1; e <= HeaderStringCount; ++e) {
    size_t nul = text.find('\0', start);
    if (nul == std::string::npos) throw CodecError("a header text with fewer than 18 NULs");
    strings[e].assign(text, start, nul - start);
    start = nul + 1;
  }
  return strings;
}

std::vector<TextRecordBytes> EncodeHeaderBlocks(const HeaderStrings& strings) {
  std::string text;
  for (int e = 1; e <= HeaderStringCount; ++e) {
    if (strings[e].find('\0') != std::string::npos) {
      throw CodecError("header string " + std::to_string(e) + " holds a NUL");
    }
    text += strings[e];
    text.push_back('\0');
  }
  // The closing NULs count too: nine blocks of 64 hold 576 characters, which leaves 558 for the
  // eighteen strings themselves.
  constexpr size_t capacity = static_cast<size_t>(HeaderBlockCount) * TextBlockLength;
  if (text.size() > capacity) {
    throw CodecError("header strings take " + std::to_string(text.size()) +
                     " characters; nine blocks hold " + std::to_string(capacity));
  }
  text.resize(capacity, '\0');
  std::vector<TextRecordBytes> blocks;
  for (int k = 0; k < HeaderBlockCount; ++k) {
    std::string_view part =
        std::string_view(text).substr(static_cast<size_t>(k) * TextBlockLength, TextBlockLength);
    // Checked block by block because decoding shrinks runs inside a block only: one blank ending a
    // block and another starting the next both survive.
    if (ShrinkBlankRuns(part) != part) {
      throw CodecError("header strings hold two blanks in a row, which would shrink");
    }
    blocks.push_back(EncodeTextBlock(part));
  }
  return blocks;
}

}  // namespace qm
