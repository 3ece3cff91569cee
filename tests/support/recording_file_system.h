#ifndef QM170_TESTS_SUPPORT_RECORDING_FILE_SYSTEM_H_
#define QM170_TESTS_SUPPORT_RECORDING_FILE_SYSTEM_H_

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "datafile/file_system.h"
#include "datafile/layout.h"
#include "datafile/memory_file_system.h"

namespace qm::test {

// Opens through another file system, counts the opens and records every read: its byte range,
// the IndexView record it reads, and the record of its own view.
class ReadRecorder : public FileSystem {
 public:
  explicit ReadRecorder(FileSystem& files) : files_(files) {}
  std::unique_ptr<ReadableFile> Open(const std::string& path, MissingFile missing) override {
    ++opens;
    return std::make_unique<Recorder>(files_.Open(path, missing), *this);
  }

  // The bytes of one read.
  struct Range {
    int64_t offset;
    size_t length;
    auto operator<=>(const Range&) const = default;
  };
  // A read of record `record` of the view with records of `length` bytes.
  struct Access {
    size_t length;
    RecordNumber record;
    bool operator==(const Access&) const = default;
  };
  void Clear() {
    ranges.clear();
    reads.clear();
    accesses.clear();
    opens = 0;
  }

  std::vector<Range> ranges;
  std::vector<RecordNumber> reads;
  std::vector<Access> accesses;
  int opens = 0;

 private:
  class Recorder : public ReadableFile {
   public:
    Recorder(std::unique_ptr<ReadableFile> file, ReadRecorder& recorder)
        : file_(std::move(file)), recorder_(recorder) {}
    size_t ReadAt(int64_t offset, uint8_t* buffer, size_t length) override {
      recorder_.ranges.push_back({offset, length});
      recorder_.reads.push_back(static_cast<RecordNumber>(offset / IndexRecordLength + 1));
      recorder_.accesses.push_back(
          {length, static_cast<RecordNumber>(offset / static_cast<int64_t>(length) + 1)});
      return file_->ReadAt(offset, buffer, length);
    }

   private:
    std::unique_ptr<ReadableFile> file_;
    ReadRecorder& recorder_;
  };
  FileSystem& files_;
};

// The files a RecordingFileSystem reads from, made before the recorder that reads them.
struct RecordedFiles {
  MemoryFileSystem Files;
};

// A data file in memory, QM170.OVL, whose reads are recorded.
class RecordingFileSystem : private RecordedFiles, public ReadRecorder {
 public:
  explicit RecordingFileSystem(std::vector<uint8_t> bytes) : ReadRecorder(Files) {
    Files.Add("QM170.OVL", std::move(bytes));
  }
};

}  // namespace qm::test

#endif  // QM170_TESTS_SUPPORT_RECORDING_FILE_SYSTEM_H_
