#ifndef QM170_DATAFILE_TEXT_BLOCK_H_
#define QM170_DATAFILE_TEXT_BLOCK_H_

// Seven-bit packed text blocks, both directions.
//
// A TextBlock (56 bytes) carries 64 characters of codes 0 to 127, with no CharBias. Bits 1-7 of
// byte k (the byte shifted right by one) are the code of character k, k = 1 to 56. Bit 0 of the
// 56 bytes carries characters 57 to 64: character 56 + g takes bit 0 of bytes 7g - 6 to 7g, the
// first of the seven giving bit 0 of its code and the seventh bit 6. So character 57 comes from
// bytes 1-7, character 58 from bytes 8-14, and character 64 from bytes 50-56.
//
// The decoded text is the 64 characters with every run of two or more blanks (code 32 only)
// shrunk to one blank, runs at either end included; it has 1 to 64 characters.
//
// Worked example: bytes A3 A6 99 40 EC D2 C3 shifted right are 51 53 4C 20 76 69 61, the
// characters "QSL via"; their bits 0 are 1 0 1 0 0 0 1, so character 57 is 1 + 4 + 64 = 69, "E".
//
// Encoding refuses a text longer than 64 characters or a code over 127 with CodecError.

#include <span>
#include <string>
#include <string_view>

#include "datafile/layout.h"

namespace qm {

std::string DecodeTextBlock(std::span<const uint8_t, TextRecordLength> record);
// Appends what DecodeTextBlock gives to `text`, blank runs shrunk inside this block only.
void AppendTextBlock(std::span<const uint8_t, TextRecordLength> record, std::string& text);
// Packs 64 characters; fewer are padded with blanks.
TextRecordBytes EncodeTextBlock(std::string_view text);

// Shrinks every run of two or more blanks to a single blank.
std::string ShrinkBlankRuns(std::string_view text);

}  // namespace qm

#endif  // QM170_DATAFILE_TEXT_BLOCK_H_
