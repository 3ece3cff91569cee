#ifndef QM170_LOOKUP_FOLLOW_UP_STACK_H_
#define QM170_LOOKUP_FOLLOW_UP_STACK_H_

// The references to further keys that routes name, waiting to be looked up.

#include <array>
#include <optional>
#include <set>
#include <string>

namespace qm {

// The "*" references waiting to be looked up, last pushed first; nine at most.
class FollowUpStack {
 public:
  static constexpr int Capacity = 9;

  // Pushes a reference; a tenth pending one overwrites the top one. A reference already looked
  // up since the last typed query is not pushed again, so cycles of references end.
  void PushFollowUp(const std::string& reference);
  bool empty() const { return count_ == 0; }
  // Takes the top reference and remembers it as looked up; none when nothing is pending.
  std::optional<std::string> Pop();
  // A lookup outside the follow-ups starts a new round of references.
  void ForgetLookedUp() { looked_up_.clear(); }

 private:
  std::array<std::string, Capacity> slots_;
  int count_ = 0;
  std::set<std::string> looked_up_;
};

}  // namespace qm

#endif  // QM170_LOOKUP_FOLLOW_UP_STACK_H_
