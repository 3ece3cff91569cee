#ifndef QM170_VIEWER_TEXT_FILE_H_
#define QM170_VIEWER_TEXT_FILE_H_

// Reading the text files that entries name, line by line.

#include <memory>
#include <string>

#include "datafile/file_system.h"

namespace qm {

// A text file read line by line: a line ends at CR (and a LF right after it); NULs are dropped;
// the text ends at the end of the file or at its first end-of-file mark (code 26).
class TextFileReader {
 public:
  explicit TextFileReader(std::unique_ptr<ReadableFile> file) : file_(std::move(file)) {}

  bool AtEnd();
  std::string ReadLine();

 private:
  // Next character of the text, or -1 at its end.
  int Peek();
  void Advance() { ++position_; }

  std::unique_ptr<ReadableFile> file_;
  std::string buffer_;
  size_t position_ = 0;
  int64_t file_offset_ = 0;
  bool ended_ = false;
};

}  // namespace qm

#endif  // QM170_VIEWER_TEXT_FILE_H_
