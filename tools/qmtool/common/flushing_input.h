#ifndef QM170_TOOLS_QMTOOL_COMMON_FLUSHING_INPUT_H_
#define QM170_TOOLS_QMTOOL_COMMON_FLUSHING_INPUT_H_

#include <ostream>
#include <streambuf>

namespace qm::tool {

// Standard input read from its descriptor, flushing `out` whenever its next read would wait, so
// that a program that writes one call and waits for its answer (a logger keeping lookup
// running beside it) gets the answer before it writes the next.
class WaitFlushingInput : public std::streambuf {
 public:
  WaitFlushingInput(int fd, std::ostream& out) : fd_(fd), out_(out) {}

 protected:
  int_type underflow() override;

 private:
  int fd_;
  std::ostream& out_;
  char buffer_[64 << 10];
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_COMMON_FLUSHING_INPUT_H_
