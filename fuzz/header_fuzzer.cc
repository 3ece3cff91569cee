// The header loader on any bytes in the ten header records, and the header encoder on every
// set of strings the loader gives: what it accepts must load back unchanged.
#include <cstdio>
#include <cstdlib>

#include "datafile/codec_error.h"
#include "datafile/header_load.h"

namespace {

constexpr int64_t kHeaderOffset = qm::RecordOffset(qm::HeaderBlockBase + 1, qm::TextRecordLength);

// A data file whose header records hold the input and whose other bytes are zero; it ends where
// the input does, so short inputs are truncated headers.
class HeaderOnlyFile : public qm::ReadableFile {
 public:
  HeaderOnlyFile(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t ReadAt(int64_t offset, uint8_t* buffer, size_t length) override {
    int64_t end = kHeaderOffset + static_cast<int64_t>(size_);
    if (offset >= end) return 0;
    auto n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(length), end - offset));
    for (size_t k = 0; k < n; ++k) {
      int64_t at = offset + static_cast<int64_t>(k) - kHeaderOffset;
      buffer[k] = at < 0 ? 0 : data_[at];
    }
    return n;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

class HeaderOnlyFiles : public qm::FileSystem {
 public:
  HeaderOnlyFiles(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  std::unique_ptr<qm::ReadableFile> Open(const std::string&, qm::MissingFile) override {
    return std::make_unique<HeaderOnlyFile>(data_, size_);
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HeaderOnlyFiles files(data, size);
  qm::LoadedHeader loaded = qm::LoadHeader(files, "QM170.OVL", qm::ServedIssue);
  if (loaded.Faults.contains(qm::HeaderFault::kUnreadable)) return 0;
  const qm::HeaderStrings& strings = loaded.Strings;
  std::vector<qm::TextRecordBytes> blocks;
  try {
    blocks = qm::EncodeHeaderBlocks(strings);
  } catch (const qm::CodecError&) {
    return 0;
  }
  std::vector<uint8_t> header;
  for (const qm::TextRecordBytes& block : blocks)
    header.insert(header.end(), block.begin(), block.end());
  HeaderOnlyFiles encoded(header.data(), header.size());
  if (qm::LoadHeader(encoded, "QM170.OVL", qm::ServedIssue).Strings != strings)
    Fail("encoded header loads differently");
  return 0;
}
