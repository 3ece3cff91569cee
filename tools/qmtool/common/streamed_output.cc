#include "common/streamed_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "common/write_all.h"

namespace qm::tool {
namespace {

constexpr size_t kFlushSize = size_t{1} << 20;

}  // namespace

StreamedOutput::StreamedOutput() { buffer_.reserve(kFlushSize); }

StreamedOutput::StreamedOutput(const std::string& path)
    : file_(std::make_unique<AtomicFileWriter>(path)) {
  buffer_.reserve(kFlushSize);
}

StreamedOutput::~StreamedOutput() = default;

void StreamedOutput::Write(std::string_view bytes) {
  // A long record goes out as it stands rather than through a copy in the buffer.
  if (bytes.size() >= kFlushSize) {
    Flush();
    WriteOut(bytes);
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kFlushSize) Flush();
}

void StreamedOutput::Flush() {
  WriteOut(buffer_);
  buffer_.clear();
}

void StreamedOutput::WriteOut(std::string_view bytes) {
  if (file_) {
    file_->Write(bytes);
    return;
  }
  // What follows a failed write is not written either: the output is incomplete, which the
  // first failure reported.
  if (failed_) return;
  if (int error = WriteAll(STDOUT_FILENO, bytes); error != 0) {
    failed_ = true;
    buffer_.clear();
    throw std::runtime_error(std::string("cannot write standard output: ") + std::strerror(error));
  }
}

void StreamedOutput::Commit() {
  Flush();
  if (file_) file_->Commit();
}

}  // namespace qm::tool
