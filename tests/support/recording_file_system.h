#ifndef QM170_TESTS_RECORDING_FILE_SYSTEM_H_
#define QM170_TESTS_RECORDING_FILE_SYSTEM_H_

#include <memory>
#include <string>
#include <vector>

#include "datafile/file_system.h"
#include "datafile/layout.h"
#include "datafile/memory_file_system.h"

namespace qm::test {

// A data file in memory that records the IndexView record of every read, every read as the
// record of its own view, and counts opens.
class RecordingFileSystem : public FileSystem {
 public:
  explicit RecordingFileSystem(std::vector<uint8_t> bytes) {
    files_.Add("QM170.OVL", std::move(bytes));
  }
  std::unique_ptr<ReadableFile> Open(const std::string& path, MissingFile missing) override {
    ++opens;
    return std::make_unique<Recorder>(files_.Open(path, missing), reads, accesses);
  }

  // A read of record `record` of the view with records of `length` bytes.
  struct Access {
    size_t length;
    RecordNumber record;
    bool operator==(const Access&) const = default;
  };
  void Clear() {
    reads.clear();
    accesses.clear();
    opens = 0;
  }

  std::vector<RecordNumber> reads;
  std::vector<Access> accesses;
  int opens = 0;

 private:
  class Recorder : public ReadableFile {
   public:
    Recorder(std::unique_ptr<ReadableFile> file, std::vector<RecordNumber>& reads,
             std::vector<Access>& accesses)
        : file_(std::move(file)), reads_(reads), accesses_(accesses) {}
    size_t ReadAt(int64_t offset, uint8_t* buffer, size_t length) override {
      reads_.push_back(static_cast<RecordNumber>(offset / IndexRecordLength + 1));
      accesses_.push_back(
          {length, static_cast<RecordNumber>(offset / static_cast<int64_t>(length) + 1)});
      return file_->ReadAt(offset, buffer, length);
    }

   private:
    std::unique_ptr<ReadableFile> file_;
    std::vector<RecordNumber>& reads_;
    std::vector<Access>& accesses_;
  };
  MemoryFileSystem files_;
};

}  // namespace qm::test

#endif  // QM170_TESTS_RECORDING_FILE_SYSTEM_H_
