/*
 * Keeps each file as a shared byte vector under its exact path and serves reads by copying from
 * it. An opened file holds its own reference, so adding the path again leaves earlier opens
 * reading the old bytes.
 */
#include "datafile/memory_file_system.h"

#include <algorithm>
#include <cstring>

#include "base/fatal_error.h"

namespace qm {
namespace {

class MemoryFile : public ReadableFile {
 public:
  explicit MemoryFile(std::shared_ptr<const std::vector<uint8_t>> bytes)
      : bytes_(std::move(bytes)) {}
  size_t ReadAt(int64_t offset, uint8_t* buffer, size_t length) override {
    // Returning here also keeps the subtraction below from wrapping. With 20 bytes, offset 15 and
    // length 13 copy 5; offset 20 copies none.
    if (offset < 0 || static_cast<uint64_t>(offset) >= bytes_->size()) return 0;
    size_t n = std::min(length, bytes_->size() - static_cast<size_t>(offset));
    std::memcpy(buffer, bytes_->data() + offset, n);
    return n;
  }

 private:
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
};

}  // namespace

void MemoryFileSystem::Add(const std::string& path, std::vector<uint8_t> bytes) {
  files_[path] = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
}

void MemoryFileSystem::Add(const std::string& path,
                           std::shared_ptr<const std::vector<uint8_t>> bytes) {
  files_[path] = std::move(bytes);
}

void MemoryFileSystem::Add(const std::string& path, const std::string& bytes) {
  // The iterator range carries embedded NULs over, and chars that are negative become 128 to 255.
  Add(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::unique_ptr<ReadableFile> MemoryFileSystem::Open(const std::string& path, MissingFile missing) {
  auto it = files_.find(path);
  if (it != files_.end()) return std::make_unique<MemoryFile>(it->second);
  // A missing file reads as zero bytes, as on the disk.
  static const auto none = std::make_shared<const std::vector<uint8_t>>();
  if (missing == MissingFile::kReadsAsEmpty) return std::make_unique<MemoryFile>(none);
  // Unlike the disk, no name differing only in letter case is tried first.
  throw FatalError(kFileNotFound);
}

}  // namespace qm
