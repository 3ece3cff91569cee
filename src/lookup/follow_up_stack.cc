/*
 * Keeps pending references in a fixed array with the top at count_ - 1; only Pop fills looked_up_,
 * so a reference still pending can be pushed twice.
 */
#include "lookup/follow_up_stack.h"

namespace qm {

void FollowUpStack::PushFollowUp(const std::string& reference) {
  if (looked_up_.count(reference) != 0) return;
  if (count_ < Capacity) ++count_;
  slots_[count_ - 1] = reference;
}

std::optional<std::string> FollowUpStack::Pop() {
  if (count_ == 0) return std::nullopt;
  std::string reference = slots_[count_ - 1];
  --count_;
  looked_up_.insert(reference);
  return reference;
}

}  // namespace qm
