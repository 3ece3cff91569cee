#ifndef QM170_DATAFILE_TEXT_BLOCK_H_
#define QM170_DATAFILE_TEXT_BLOCK_H_

#include <span>
#include <string>
#include <string_view>

#include "datafile/layout.h"
#include "datafile/record_view.h"

namespace qm {

inline constexpr int TextBlockLength = 64;

// A TextBlock's 64 seven-bit characters, with every run of blanks shrunk to one blank.
std::string DecodeTextBlock(std::span<const uint8_t, TextRecordLength> record);

// Shrinks every run of two or more blanks to a single blank.
std::string ShrinkBlankRuns(std::string_view text);

// Packs 64 characters of codes 0-127 (fewer are padded with blanks); throws
// std::invalid_argument for a longer text or a code over 127.
TextRecordBytes EncodeTextBlock(std::string_view text);

}  // namespace qm

#endif  // QM170_DATAFILE_TEXT_BLOCK_H_
