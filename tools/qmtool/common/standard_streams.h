#ifndef QM170_TOOLS_QMTOOL_STANDARD_STREAMS_H_
#define QM170_TOOLS_QMTOOL_STANDARD_STREAMS_H_

#include <optional>
#include <streambuf>
#include <string>

namespace qm::tool {

// Standard output written straight to its descriptor, keeping the first error a write met.
class DescriptorOutput : public std::streambuf {
 public:
  explicit DescriptorOutput(int fd);
  int Error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool Drain();

  int fd_;
  int error_ = 0;
  char buffer_[64 << 10];
};

// Standard input, output and error of a run, watched so that output that never arrived is
// not reported as success. While it lives, std::cout writes through it.
class StandardStreams {
 public:
  // Must come before any file is opened. A standard descriptor that is closed is held by a
  // descriptor that cannot be written, so that no file opened later takes its number (and
  // its output) and writing to it still fails.
  StandardStreams();
  ~StandardStreams();
  StandardStreams(const StandardStreams&) = delete;
  StandardStreams& operator=(const StandardStreams&) = delete;

  // Flushes standard output. Says why it did not take all that was written to it; nullopt when
  // it did.
  std::optional<std::string> OutputFault();
  // Flushes standard error; whether it took all that was written to it.
  bool ErrorsArrived();

 private:
  bool output_was_closed_ = false;
  DescriptorOutput output_;
  std::streambuf* cout_buffer_;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_STANDARD_STREAMS_H_
