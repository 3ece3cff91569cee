#ifndef QM170_DATAFILE_RECORD_VIEW_H_
#define QM170_DATAFILE_RECORD_VIEW_H_

// The data file's three record views, the file-access layer over the FileSystem seam.

#include <array>
#include <memory>
#include <span>
#include <string>

#include "datafile/file_system.h"
#include "datafile/layout.h"

namespace qm {

// The data file opened for reading records of one fixed length. Constructing a view opens the
// file; destroying it closes it. Nothing is cached: every Read goes to the file.
template <int RecordLength>
class RecordView {
 public:
  RecordView(FileSystem& files, const std::string& path)
      : file_(files.Open(path, MissingFile::kReadsAsEmpty)) {}

  // Fills the record buffer with record `record`; bytes the file lacks read as zero.
  std::span<const uint8_t, RecordLength> Read(RecordNumber record) {
    buffer_.fill(0);
    file_->ReadAt(RecordOffset(record, RecordLength), buffer_.data(), RecordLength);
    return buffer_;
  }

 private:
  std::unique_ptr<ReadableFile> file_;
  std::array<uint8_t, RecordLength> buffer_{};
};

// The three views of the route data file.
using IndexView = RecordView<IndexRecordLength>;
using TextView = RecordView<TextRecordLength>;
using CallView = RecordView<CallRecordLength>;

}  // namespace qm

#endif  // QM170_DATAFILE_RECORD_VIEW_H_
