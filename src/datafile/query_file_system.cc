#include "datafile/query_file_system.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "datafile/layout.h"

namespace qm {

// The file one query reads, and the blocks of it read so far.
class QueryFileSystem::Snapshot {
 public:
  explicit Snapshot(std::unique_ptr<ReadableFile> file) : file_(std::move(file)) {}

  size_t ReadAt(int64_t offset, uint8_t* buffer, size_t length) {
    size_t done = 0;
    while (done < length) {
      auto at = static_cast<uint64_t>(offset) + done;
      size_t number = at / BlockSize;
      // No record that the program forms lies there; should one, it is read as it stands.
      if (number >= BlockCount)
        return done + file_->ReadAt(static_cast<int64_t>(at), buffer + done, length - done);
      const Block& block = BlockNumbered(number);
      size_t within = at % BlockSize;
      if (within >= block.size) break;
      size_t n = std::min(length - done, block.size - within);
      std::memcpy(buffer + done, block.bytes.data() + within, n);
      done += n;
      // A short block is the end of the file.
      if (block.size < BlockSize) break;
    }
    return done;
  }

 private:
  struct Block {
    size_t size;  // fewer than BlockSize at the end of the file
    std::array<uint8_t, BlockSize> bytes;
  };

  // Up to the block that holds the last addressable byte.
  static constexpr size_t BlockCount = (AddressableEnd + BlockSize - 1) / BlockSize;

  const Block& BlockNumbered(size_t number) {
    std::unique_ptr<Block>& block = blocks_[number];
    if (!block) {
      block = std::make_unique_for_overwrite<Block>();
      block->size =
          file_->ReadAt(static_cast<int64_t>(number * BlockSize), block->bytes.data(), BlockSize);
    }
    return *block;
  }

  std::unique_ptr<ReadableFile> file_;
  // By block number: the few a query reads, of the many the file has.
  std::unordered_map<size_t, std::unique_ptr<Block>> blocks_;
};

// One view of the query's file.
class QueryFileSystem::View : public ReadableFile {
 public:
  explicit View(std::shared_ptr<Snapshot> snapshot) : snapshot_(std::move(snapshot)) {}
  size_t ReadAt(int64_t offset, uint8_t* buffer, size_t length) override {
    if (offset < 0) return 0;
    return snapshot_->ReadAt(offset, buffer, length);
  }

 private:
  std::shared_ptr<Snapshot> snapshot_;
};

std::unique_ptr<ReadableFile> QueryFileSystem::Open(const std::string& path, MissingFile missing) {
  if (missing != MissingFile::kReadsAsEmpty) return files_.Open(path, missing);
  if (!snapshot_ || path != path_) {
    snapshot_ = std::make_shared<Snapshot>(files_.Open(path, missing));
    path_ = path;
  }
  return std::make_unique<View>(snapshot_);
}

void QueryFileSystem::EndQuery() {
  snapshot_.reset();
  path_.clear();
}

}  // namespace qm
