#ifndef QM170_BASE_NORMAL_END_H_
#define QM170_BASE_NORMAL_END_H_

// The ends of a run that are no error.

#include <exception>

namespace qm {

// Ends the run without an error: the user ends the keyboard's input (Ctrl-D at a prompt), as
// the quit word does, or SIGHUP or SIGTERM ends it quietly. Main gives each its exit status.
class NormalEnd : public std::exception {
 public:
  enum class Kind { kEndOfInput, kHangUp, kTerminated };

  explicit NormalEnd(Kind kind) : kind_(kind) {}
  Kind kind() const { return kind_; }
  const char* what() const noexcept override {
    switch (kind_) {
      case Kind::kEndOfInput:
        return "end of input";
      case Kind::kHangUp:
        return "hang-up";
      case Kind::kTerminated:
        break;
    }
    return "terminated";
  }

 private:
  Kind kind_;
};

}  // namespace qm

#endif  // QM170_BASE_NORMAL_END_H_
