#include "web/prepared_answers.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "lookup/key_search.h"

namespace qm::tool {
namespace {

constexpr std::string_view kLookupPrefix = "/api/v1/lookup/";

// A key that a target names as it is, with no byte escaped.
bool WrittenAsItIs(const std::string& key) {
  return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

}  // namespace

uint64_t TargetHash(std::string_view target) { return std::hash<std::string_view>()(target); }

PreparedAnswers::PreparedAnswers(std::shared_ptr<const ServedList> list, size_t max_bytes)
    : list_(std::move(list)), max_bytes_(max_bytes) {
  // Every entry of the index, those that are no key of a route among them.
  std::vector<std::string> keys =
      FindKeysStartingWith(list_->Data(), "", std::numeric_limits<size_t>::max());
  std::erase_if(keys, [](const std::string& key) { return !WrittenAsItIs(key); });
  slots_ = std::vector<Slot>(std::bit_ceil(std::max<size_t>(2 * keys.size(), 16)));
  mask_ = slots_.size() - 1;
  for (const std::string& key : keys) {
    auto offset = static_cast<uint32_t>(targets_.size());
    targets_ += kLookupPrefix;
    targets_ += key;
    std::string_view target(targets_.data() + offset, targets_.size() - offset);
    uint64_t hash = TargetHash(target);
    size_t index = hash & mask_;
    while (slots_[index].Length != 0) index = (index + 1) & mask_;
    slots_[index].Hash = hash;
    slots_[index].Offset = offset;
    slots_[index].Length = static_cast<uint32_t>(target.size());
  }
}

PreparedAnswers::Found PreparedAnswers::Find(std::string_view target, uint64_t hash,
                                             const Builder& build) const {
  if (!target.starts_with(kLookupPrefix)) return {};
  for (size_t index = hash & mask_;; index = (index + 1) & mask_) {
    const Slot& slot = slots_[index];
    if (slot.Length == 0) return {};
    if (slot.Hash != hash || std::string_view(targets_.data() + slot.Offset, slot.Length) != target)
      continue;
    // Set once, after the answer was made whole: what it points to is complete.
    const PreparedResponse* answer = slot.Answer.load(std::memory_order_acquire);
    if (answer == &not_kept_) return {};
    if (answer != nullptr) return {ServedAnswer::OfVersion(*answer), false};
    return Fill(slot, target, build);
  }
}

PreparedAnswers::Found PreparedAnswers::Fill(const Slot& slot, std::string_view target,
                                             const Builder& build) const {
  if (bytes_.load(std::memory_order_relaxed) >= max_bytes_) return {};
  // Made outside the lock: threads asking for other targets meanwhile make theirs too.
  std::shared_ptr<const PreparedResponse> made = Prepare(build({"GET", target, {}, {}}, *list_));
  std::lock_guard lock(filling_);
  // Another thread may have set it meanwhile; its answer is the one served from now on.
  if (const PreparedResponse* set = slot.Answer.load(std::memory_order_relaxed)) {
    if (set != &not_kept_) return {ServedAnswer::OfVersion(*set), true};
  } else if (made->Status != 200) {
    slot.Answer.store(&not_kept_, std::memory_order_release);
  } else {
    bytes_.fetch_add(made->MemoryBytes(), std::memory_order_relaxed);
    kept_.push_back(made);
    slot.Answer.store(made.get(), std::memory_order_release);
  }
  return {std::move(made), true};
}

}  // namespace qm::tool
