#ifndef QM170_DATAFILE_SIX_BIT_H_
#define QM170_DATAFILE_SIX_BIT_H_

// Six-bit packed text: index records, call cells and BlockRefs, both directions.
//
// A character is a six-bit value (0 to 63) plus the file's CharBias, rounded half to even. Three
// bytes carry four characters: bits 0-5 of each byte are one character each, and bits 6-7 of
// the three bytes form a fourth, the first byte giving its bits 0-1, the second bits 2-3 and
// the third bits 4-5: value = (b1 & 0xC0) / 64 + (b2 & 0xC0) / 16 + (b3 & 0xC0) / 4.
//
//   IndexRecord (13 bytes): bits 0-5 of bytes 1-12 are characters 1-12; the top bits of bytes
//     1-3, 4-6, 7-9 and 10-12 are characters 13-16; byte 13 is the issue, 0 to 255. The first
//     character whose code is 60-64 is the route marker ("<=>?@").
//   CallCell (9 bytes): bits 0-5 of bytes 1-9 are characters 1-9; the top bits of bytes 1-3,
//     4-6 and 7-9 are characters 10-12.
//   BlockRef: the three characters after a "<", ">", "?" or "@" marker are the base-64 digits
//     (code minus CharBias) of n = d1 * 4096 + d2 * 64 + d3; an n over 32767 reads as 0.
//
// Worked example, CharBias 32: the IndexRecord 6B 11 E1 A2 23 DD 37 12 F8 39 3A 0F AA has low
// bits 2B 11 21 22 23 1D 37 12 38 39 3A 0F, the characters K1ABC=W2XYZ/; the top bits of
// 6B 11 E1 are 01 00 11, so character 13 is 1 + 0 * 4 + 3 * 16 = 49, code 81, "Q"; then "R",
// "P" and a blank. The entry is K1ABC, marker "=" at 6, route W2XYZ/QRP and a blank, issue 170
// (AA). The BlockRef " 32" is 0 * 4096 + 19 * 64 + 18 = 1234; the CallCell
// 23 6F EC 35 AD EE 10 51 CE is COLUMN01.TXT.
//
// Errors, both directions, are CodecError: decoding refuses a code outside 0-255, a record
// without a marker or a BlockRef cut short; encoding refuses a character outside the 64 codes
// from the bias, a fractional bias, a wrong length or a value out of range.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "datafile/index_entry.h"
#include "datafile/layout.h"

namespace qm {

// The bias added to every six-bit value to give a character code; a file's header gives it.
using CharBias = float;
// The highest CharBias at which every six-bit value gives a character code: 63 + 192 = 255.
inline constexpr int MaxCharBias = 192;

IndexEntry DecodeIndexRecord(std::span<const uint8_t, IndexRecordLength> record, CharBias bias);
// `text` is the 16 characters, `issue` 0 to 255; the bias must be whole.
IndexRecordBytes EncodeIndexRecord(std::string_view text, int issue, CharBias bias);

std::string DecodeCallCell(std::span<const uint8_t, CallRecordLength> record, CharBias bias);
CallRecordBytes EncodeCallCell(std::string_view text, CharBias bias);

// `digits` is what follows the marker; its first three characters count.
int DecodeBlockRef(std::string_view digits, CharBias bias);
// The three characters that stand for BlockRef `n` (0 to 32767).
std::string EncodeBlockRef(int n, CharBias bias);

}  // namespace qm

#endif  // QM170_DATAFILE_SIX_BIT_H_
