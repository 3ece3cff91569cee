#ifndef QM170_DATAFILE_LAYOUT_H_
#define QM170_DATAFILE_LAYOUT_H_

#include <cstdint>

namespace qm {

// A record number of one of the data file's views; counts from 1.
using RecordNumber = int32_t;

// Where each region of the route data file lies. Record r of a view with record length L is the
// L bytes at offset (r - 1) * L.
inline constexpr int IndexRecordLength = 13;
inline constexpr int TextRecordLength = 56;
inline constexpr int CallRecordLength = 9;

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

static_assert(RecordOffset(FirstIndexRecord, IndexRecordLength) == 221);
static_assert(RecordOffset(LastIndexRecord + 1, IndexRecordLength) == 264888);
static_assert(RecordOffset(HeaderBlockBase + 1, TextRecordLength) == 264936);
static_assert(RecordOffset(TextBlockBase + MaxTextBlock + 1, TextRecordLength) <=
              RecordOffset(CallCellBase + 1, CallRecordLength));
static_assert(RecordOffset(CallCellBase + 1, CallRecordLength) == 356499);

}  // namespace qm

#endif  // QM170_DATAFILE_LAYOUT_H_
