#ifndef QM170_TOOLS_QMTOOL_STREAMED_OUTPUT_H_
#define QM170_TOOLS_QMTOOL_STREAMED_OUTPUT_H_

// Output written as it is made, never held whole: to standard output, or to a file that
// appears under its name only when it is complete.

#include <string>
#include <string_view>

#include "adif_writer.h"

namespace qm::tool {

class StreamedOutput : public ByteSink {
 public:
  // Standard output.
  StreamedOutput();
  // A temporary file beside `path`, renamed over it by Commit(); without Commit() it is
  // removed and any old file at `path` stays whole. Throws std::runtime_error.
  explicit StreamedOutput(const std::string& path);
  ~StreamedOutput() override;
  StreamedOutput(const StreamedOutput&) = delete;
  StreamedOutput& operator=(const StreamedOutput&) = delete;

  void Write(std::string_view bytes) override;
  // Writes out what is buffered; throws std::runtime_error when it cannot be written.
  void Flush();
  // Flushes, and puts the file in place under its name.
  void Commit();

 private:
  [[noreturn]] void Fail(int error) const;

  int descriptor_;
  std::string path_;       // empty: standard output
  std::string temporary_;  // the file being written, until Commit()
  std::string buffer_;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_STREAMED_OUTPUT_H_
