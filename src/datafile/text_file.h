#ifndef QM170_DATAFILE_TEXT_FILE_H_
#define QM170_DATAFILE_TEXT_FILE_H_

// Reading the text files that entries name, line by line.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "datafile/file_system.h"

namespace qm {

// Whether `name` is one a text file may have: the name of a file in the data file's own
// directory, without a wildcard ("*", "?") or a directory part ("/", "\\") and neither "." nor
// "..", so that no route leads the program to a file elsewhere.
bool IsPlainFileName(std::string_view name);

// A text file read line by line: a line ends at CR (and a LF right after it); NULs are dropped;
// the text ends at the end of the file or at its first end-of-file mark (code 26). A line
// keeps at most MaxTextLength characters. The file is read in pieces of a fixed size.
class TextFileReader {
 public:
  // Called before each piece is read: a file of NULs alone, or one long line, reads on without
  // giving back a line, so a caller that must stay interruptible throws from here.
  using InterruptCheck = std::function<void()>;

  explicit TextFileReader(std::unique_ptr<ReadableFile> file, InterruptCheck check_interrupt = {})
      : file_(std::move(file)), check_interrupt_(std::move(check_interrupt)) {}

  bool AtEnd();
  std::string ReadLine();
  // The length of the last line read, with the characters beyond MaxTextLength that it lost.
  size_t FullLength() const { return full_length_; }

 private:
  // Next character of the text, or -1 at its end.
  int Peek();
  void Advance() { ++position_; }

  std::unique_ptr<ReadableFile> file_;
  InterruptCheck check_interrupt_;
  std::string buffer_;
  size_t position_ = 0;
  int64_t file_offset_ = 0;
  bool ended_ = false;
  size_t full_length_ = 0;
};

}  // namespace qm

#endif  // QM170_DATAFILE_TEXT_FILE_H_
