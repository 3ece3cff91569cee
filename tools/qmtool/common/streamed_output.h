#ifndef QM170_TOOLS_QMTOOL_COMMON_STREAMED_OUTPUT_H_
#define QM170_TOOLS_QMTOOL_COMMON_STREAMED_OUTPUT_H_

// Output written as it is made, never held whole: to standard output, or to a file that
// appears under its name only when it is complete.

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/atomic_file.h"
#include "common/byte_sink.h"

namespace qm::tool {

class StreamedOutput : public ByteSink {
 public:
  // Standard output.
  StreamedOutput();
  // `path`, written as WriteFileAtomically writes: it appears under its name at Commit(), and
  // without Commit() any old file at `path` stays whole. Throws std::runtime_error.
  //
  // Full buffers go to the file on a thread of their own, so that the kernel's work on one
  // overlaps the making of the next; a failure there is thrown by the next Write, Flush or
  // Commit. At most a few buffers are held at a time.
  explicit StreamedOutput(const std::string& path);
  // Without Commit(), what is still buffered is dropped and the file removed.
  ~StreamedOutput() override;
  StreamedOutput(const StreamedOutput&) = delete;
  StreamedOutput& operator=(const StreamedOutput&) = delete;

  void Write(std::string_view bytes) override;
  // Writes out what is buffered; throws std::runtime_error when it cannot be written. To
  // standard output, only the first failure throws.
  void Flush();
  // Flushes, and puts the file in place under its name.
  void Commit();

 private:
  void WriteToStandardOutput();
  // Hands the full buffer to the writing thread, started at the first, and takes an empty one.
  void HandOver();
  // Waits until every buffer handed over is written; throws the writing thread's failure.
  void AwaitWritten();
  void StartWriting();
  void StopWriting();
  void WriteHandedOver();

  std::unique_ptr<AtomicFileWriter> file_;  // none: standard output
  std::string buffer_;
  bool failed_ = false;  // standard output could not be written

  std::mutex mutex_;
  std::condition_variable handed_over_;  // to the writing thread: a buffer, or stop
  std::condition_variable written_;      // to the caller: a buffer is empty again
  std::deque<std::string> full_;         // oldest first, waiting to be written
  std::vector<std::string> empty_;
  bool stop_ = false;
  bool drop_ = false;  // stopping without writing what is left
  std::exception_ptr failure_;
  std::thread writer_;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_COMMON_STREAMED_OUTPUT_H_
