#include "common/streamed_output.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "common/write_all.h"

namespace qm::tool {
namespace {

constexpr size_t kBufferSize = size_t{1} << 20;
// Besides the buffer being filled: one being written and one waiting, so that the caller
// waits only when the disk is slower than the making of the output.
constexpr size_t kBuffersHandedOver = 2;

}  // namespace

StreamedOutput::StreamedOutput() { buffer_.reserve(kBufferSize); }

StreamedOutput::StreamedOutput(const std::string& path)
    : file_(std::make_unique<AtomicFileWriter>(path)), empty_(kBuffersHandedOver) {
  buffer_.reserve(kBufferSize);
}

StreamedOutput::~StreamedOutput() {
  if (!writer_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    drop_ = true;
  }
  StopWriting();
}

void StreamedOutput::Write(std::string_view bytes) {
  // Buffers go out full, a long record in as many pieces as it takes.
  while (bytes.size() >= kBufferSize - buffer_.size()) {
    size_t room = kBufferSize - buffer_.size();
    buffer_.append(bytes.substr(0, room));
    bytes.remove_prefix(room);
    if (file_) {
      HandOver();
    } else {
      WriteToStandardOutput();
    }
  }
  buffer_.append(bytes);
}

void StreamedOutput::Flush() {
  if (!file_) {
    WriteToStandardOutput();
    return;
  }
  AwaitWritten();
  // The rest is written here, after all the writing thread had: a short output starts no
  // thread at all.
  if (!buffer_.empty()) file_->Write(buffer_);
  buffer_.clear();
}

void StreamedOutput::Commit() {
  Flush();
  if (!file_) return;
  if (writer_.joinable()) StopWriting();
  file_->Commit();
}

void StreamedOutput::WriteToStandardOutput() {
  // What follows a failed write is not written either: the output is incomplete, which the
  // first failure reported.
  int error = failed_ ? 0 : WriteAll(STDOUT_FILENO, buffer_);
  buffer_.clear();
  if (error != 0) {
    failed_ = true;
    throw std::runtime_error(std::string("cannot write standard output: ") + std::strerror(error));
  }
}

void StreamedOutput::HandOver() {
  if (!writer_.joinable()) StartWriting();
  {
    std::unique_lock lock(mutex_);
    written_.wait(lock, [&] { return failure_ || !empty_.empty(); });
    if (failure_) std::rethrow_exception(failure_);
    full_.push_back(std::move(buffer_));
    buffer_ = std::move(empty_.back());
    empty_.pop_back();
  }
  handed_over_.notify_one();
  buffer_.reserve(kBufferSize);
}

void StreamedOutput::AwaitWritten() {
  if (!writer_.joinable()) return;
  std::unique_lock lock(mutex_);
  written_.wait(lock, [&] { return empty_.size() == kBuffersHandedOver; });
  if (failure_) std::rethrow_exception(failure_);
}

void StreamedOutput::StartWriting() {
  // The signals that end the run are the caller's thread's to take, where the handler that
  // removes the temporary file runs between changes of its path. Left to the writing thread
  // are those the kernel sends the thread that caused them: a write past the file size limit
  // ends the run as it would in the caller, the file removed.
  sigset_t held;
  sigset_t before;
  sigfillset(&held);
  for (int caused : {SIGXFSZ, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS})
    sigdelset(&held, caused);
  pthread_sigmask(SIG_BLOCK, &held, &before);
  try {
    writer_ = std::thread(&StreamedOutput::WriteHandedOver, this);
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void StreamedOutput::StopWriting() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  handed_over_.notify_one();
  writer_.join();
}

void StreamedOutput::WriteHandedOver() {
  std::unique_lock lock(mutex_);
  for (;;) {
    handed_over_.wait(lock, [&] { return stop_ || !full_.empty(); });
    if (full_.empty()) return;
    std::string buffer = std::move(full_.front());
    full_.pop_front();
    // After a failure the file is gone: the rest is dropped, and the buffers come back all the
    // same, so that no caller waits for one forever.
    if (!failure_ && !drop_) {
      lock.unlock();
      std::exception_ptr failure;
      try {
        file_->Write(buffer);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      failure_ = failure;
    }
    buffer.clear();
    empty_.push_back(std::move(buffer));
    written_.notify_one();
  }
}

}  // namespace qm::tool
