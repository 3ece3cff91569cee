#ifndef QM170_TOOLS_QMTOOL_COMMON_STREAMED_OUTPUT_H_
#define QM170_TOOLS_QMTOOL_COMMON_STREAMED_OUTPUT_H_

// Output written as it is made, never held whole: to standard output, or to a file that
// appears under its name only when it is complete.

#include <memory>
#include <string>
#include <string_view>

#include "common/atomic_file.h"
#include "common/byte_sink.h"

namespace qm::tool {

class StreamedOutput : public ByteSink {
 public:
  // Standard output.
  StreamedOutput();
  // `path`, written as WriteFileAtomically writes: it appears under its name at Commit(), and
  // without Commit() any old file at `path` stays whole. Throws std::runtime_error.
  explicit StreamedOutput(const std::string& path);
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
  void WriteOut(std::string_view bytes);

  std::unique_ptr<AtomicFileWriter> file_;  // none: standard output
  std::string buffer_;
  bool failed_ = false;  // standard output could not be written
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_COMMON_STREAMED_OUTPUT_H_
