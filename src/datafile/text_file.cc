#include "datafile/text_file.h"

#include "base/text.h"

namespace qm {

bool IsPlainFileName(std::string_view name) {
  return name.find_first_of("*?/\\") == std::string_view::npos && name != "." && name != "..";
}

int TextFileReader::Peek() {
  for (;;) {
    while (position_ < buffer_.size() && buffer_[position_] == '\0') ++position_;
    if (position_ < buffer_.size()) {
      if (buffer_[position_] == 26) ended_ = true;
      if (ended_) return -1;
      return static_cast<unsigned char>(buffer_[position_]);
    }
    if (ended_) return -1;
    if (check_interrupt_) check_interrupt_();
    char chunk[4096];
    size_t n = file_->ReadAt(file_offset_, reinterpret_cast<uint8_t*>(chunk), sizeof chunk);
    file_offset_ += static_cast<int64_t>(n);
    if (n == 0) {
      ended_ = true;
      return -1;
    }
    buffer_.assign(chunk, n);
    position_ = 0;
  }
}

bool TextFileReader::AtEnd() { return Peek() < 0; }

std::string TextFileReader::ReadLine() {
  std::string line;
  full_length_ = 0;
  bool after_kept_line_feed = false;
  for (int c = Peek(); c >= 0; c = Peek()) {
    Advance();
    if (c == '\r' && !after_kept_line_feed) {
      if (Peek() == '\n') Advance();
      return line;
    }
    // A LF outside a CR LF is an ordinary character, and so is a CR right after it.
    after_kept_line_feed = c == '\n';
    // A longer line keeps its first characters; the rest, through its line end, is dropped.
    if (line.size() < MaxTextLength) line.push_back(static_cast<char>(c));
    ++full_length_;
  }
  return line;
}

}  // namespace qm
