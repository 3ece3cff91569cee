#ifndef QM170_DATAFILE_LAYOUT_H_
#define QM170_DATAFILE_LAYOUT_H_

// Where each region of the route data file lies, and the byte arrays of its records.
//
// The file is read through three views of fixed-length records. Record r of a view with record
// length L is the L bytes at offset (r - 1) * L; record numbers count from 1.
//
//   view       length  region                         records
//   IndexView  13      index entries 1 to 20359       18 to 20376 (bytes 221 to 264887)
//   TextView   56      header blocks 1 to 9           4732 to 4740 (bytes 264936 to 265439)
//                      text block n                   4740 + n (block 1 at byte 265440)
//   CallView   9       cell n (call cell or DateCell) 39611 + n (cell 1 at byte 356499)
//
// Bytes 0 to 220 and the gaps between the regions are never read.

#include <array>
#include <cstdint>

namespace qm {

// The issue of the route list that the program reads: its data file is QM170.OVL, and header
// 2 names it.
inline constexpr int ServedIssue = 170;

// A record number of one of the data file's views; counts from 1.
using RecordNumber = int32_t;

inline constexpr int IndexRecordLength = 13;
inline constexpr int TextRecordLength = 56;
inline constexpr int CallRecordLength = 9;

// The bytes of one record, copied out of its view.
using IndexRecordBytes = std::array<uint8_t, IndexRecordLength>;
using TextRecordBytes = std::array<uint8_t, TextRecordLength>;
using CallRecordBytes = std::array<uint8_t, CallRecordLength>;

// The characters that a record of each kind decodes to.
inline constexpr int IndexTextLength = 16;
inline constexpr int CallCellLength = 12;
inline constexpr int TextBlockLength = 64;

inline constexpr RecordNumber IndexBase = 17;
inline constexpr RecordNumber IndexRecordCount = 20359;
inline constexpr RecordNumber FirstIndexRecord = IndexBase + 1;
inline constexpr RecordNumber LastIndexRecord = IndexBase + IndexRecordCount;
inline constexpr RecordNumber HeaderBlockBase = 4731;
inline constexpr int HeaderBlockCount = 9;
inline constexpr int HeaderStringCount = 18;
inline constexpr RecordNumber TextBlockBase = HeaderBlockBase + HeaderBlockCount;
inline constexpr RecordNumber CallCellBase = 39611;

// A BlockRef names text block or cell 0 to 32767.
inline constexpr int MaxBlockRef = 32767;
// Text blocks 1 to 1626 lie before the first cell.
inline constexpr int MaxTextBlock = 1626;

inline constexpr int64_t RecordOffset(RecordNumber record, int record_length) {
  return static_cast<int64_t>(record - 1) * record_length;
}

// No record number that the program forms reaches this byte: the end of cell 32767.
inline constexpr int64_t AddressableEnd =
    RecordOffset(CallCellBase + MaxBlockRef + 1, CallRecordLength);

static_assert(RecordOffset(FirstIndexRecord, IndexRecordLength) == 221);
static_assert(RecordOffset(LastIndexRecord + 1, IndexRecordLength) == 264888);
static_assert(RecordOffset(HeaderBlockBase + 1, TextRecordLength) == 264936);
static_assert(RecordOffset(TextBlockBase + MaxTextBlock + 1, TextRecordLength) <=
              RecordOffset(CallCellBase + 1, CallRecordLength));
static_assert(RecordOffset(CallCellBase + 1, CallRecordLength) == 356499);
static_assert(AddressableEnd == 651402);

}  // namespace qm

#endif  // QM170_DATAFILE_LAYOUT_H_
