#ifndef QM170_DATAFILE_WRITER_H_
#define QM170_DATAFILE_WRITER_H_

// The bytes of a data file being produced, record by record.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "datafile/layout.h"

namespace qm {

// The bytes of a data file being produced: records are laid at their offsets, and whatever
// lies between them is zero.
class DataFileImage {
 public:
  void PutIndexRecord(RecordNumber record, const IndexRecordBytes& bytes);
  void PutTextRecord(RecordNumber record, const TextRecordBytes& bytes);
  void PutCallRecord(RecordNumber record, const CallRecordBytes& bytes);
  // Cell `issue` as a DateCell: the date's 9 characters as they are to be shown.
  void PutDateCell(int issue, std::string_view date);

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  void Put(int64_t offset, std::span<const uint8_t> bytes);

  std::vector<uint8_t> bytes_;
};

}  // namespace qm

#endif  // QM170_DATAFILE_WRITER_H_
