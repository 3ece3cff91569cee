/*
 * Builds a data file image in memory by turning record numbers into byte offsets and copying each
 * record there. Records may come in any order, and a later one overwrites what it overlaps.
 */
#include "datafile/writer.h"

#include <algorithm>
#include <string>

#include "datafile/codec_error.h"

namespace qm {

void DataFileImage::Put(int64_t offset, std::span<const uint8_t> bytes) {
  size_t end = static_cast<size_t>(offset) + bytes.size();
  // Grows only: a record put below the current end leaves the size alone.
  if (bytes_.size() < end) bytes_.resize(end, 0);
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + offset);
}

void DataFileImage::PutIndexRecord(RecordNumber record, const IndexRecordBytes& bytes) {
  Put(RecordOffset(record, IndexRecordLength), bytes);
}

void DataFileImage::PutTextRecord(RecordNumber record, const TextRecordBytes& bytes) {
  Put(RecordOffset(record, TextRecordLength), bytes);
}

void DataFileImage::PutCallRecord(RecordNumber record, const CallRecordBytes& bytes) {
  Put(RecordOffset(record, CallRecordLength), bytes);
}

void DataFileImage::PutDateCell(int issue, std::string_view date) {
  if (date.size() > CallRecordLength) throw CodecError("a date has at most 9 characters");
  CallRecordBytes cell;
  // A date is stored as plain character bytes, not six-bit codes, and a short one ends in blanks.
  cell.fill(' ');
  std::copy(date.begin(), date.end(), cell.begin());
  PutCallRecord(CallCellBase + issue, cell);
}

}  // namespace qm
