#ifndef QM170_DATAFILE_SIX_BIT_H_
#define QM170_DATAFILE_SIX_BIT_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "datafile/layout.h"
#include "datafile/record_view.h"

namespace qm {

// The bias added to every six-bit value to give a character code; a file's header gives it.
using CharBias = float;

// The RouteKind markers, in the order of their codes 60 to 64.
inline constexpr std::string_view RouteKindMarkers = "<=>?@";

inline constexpr int IndexTextLength = 16;
inline constexpr int CallCellLength = 12;

// A decoded IndexRecord.
struct IndexEntry {
  std::string EntryText;       // the 16 characters, trailing blanks included
  std::string EntryKind;       // the first marker, or empty
  int MarkerPosition = 0;      // its position from 1, or 0
  std::string EntryKey;        // the characters before the marker
  int EntryIssue = 0;          // byte 13
  std::string EntryIssueText;  // EntryIssue in decimal digits
};

// Decoders. A character code outside 0-255, or a record without a marker, is the fatal error
// "Illegal function call".
IndexEntry DecodeIndexRecord(std::span<const uint8_t, IndexRecordLength> record, CharBias bias);
std::string DecodeCallCell(std::span<const uint8_t, CallRecordLength> record, CharBias bias);
// The BlockRef after a "<", ">", "?" or "@" marker; over 32767 gives 0. A marker after position
// 13 leaves no room for the three digits: "Illegal function call".
int DecodeBlockRef(const IndexEntry& entry, CharBias bias);

// Encoders, for producers of the file. The bias is a whole number here; a character outside
// the 64 codes from the bias on throws std::invalid_argument.
IndexRecordBytes EncodeIndexRecord(std::string_view text, int issue, int bias);
CallRecordBytes EncodeCallCell(std::string_view text, int bias);
// The three characters that stand for BlockRef `n` (0 to 32767).
std::string EncodeBlockRef(int n, int bias);

}  // namespace qm

#endif  // QM170_DATAFILE_SIX_BIT_H_
