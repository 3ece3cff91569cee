#include "web/answer_cache.h"

#include <algorithm>

namespace qm::tool {
namespace {

// Per entry, beside its answer and its target: a node of the list of recent entries and one of
// the map by target (which also keeps the target's hash), each an allocation.
constexpr size_t kEntryNodeBytes =
    2 * sizeof(void*) + sizeof(std::string) + sizeof(std::shared_ptr<const PreparedResponse>) +
    sizeof(size_t) + kAllocationOverhead + sizeof(void*) + sizeof(std::string_view) +
    sizeof(void*) + sizeof(size_t) + kAllocationOverhead;
// No answer takes more than this share of its shard's room: one large answer (a long text
// file, a lookup of a hundred calls) must not push out the hundreds of small ones in use.
constexpr size_t kLargestShare = 8;
// Slots of the table of targets seen once, per entry that may be kept.
constexpr size_t kSeenSlotsPerEntry = 4;

// The entries a shard may keep: no more than the limit, and few enough that the room they need
// whatever they hold (their slots of the table of targets seen once, their buckets) takes at
// most half of the shard's bytes.
size_t EntriesPerShard(const AnswerCacheLimits& limits, size_t shards) {
  constexpr size_t kFixedBytesPerEntry = kSeenSlotsPerEntry * sizeof(uint64_t) + 2 * sizeof(void*);
  return std::max<size_t>(
      1, std::min(limits.MaxEntries / shards, limits.MaxBytes / shards / 2 / kFixedBytesPerEntry));
}

bool IsKeptMethod(std::string_view method) { return method == "GET" || method == "HEAD"; }

// The answer with the request's conditions applied: 304 without a body to a client that holds
// the list's version.
ServedAnswer Conditioned(const WebRequest& request, const ServedList& list, ServedAnswer answer) {
  if (answer->Status != 200 || !answer->Validated ||
      (request.IfNoneMatch.empty() && request.IfModifiedSince.empty()) ||
      !ClientHoldsVersion(request, list)) {
    return answer;
  }
  auto not_modified = std::make_shared<PreparedResponse>();
  not_modified->Status = 304;
  not_modified->HeaderLines = answer->HeaderLines;
  not_modified->Validated = true;
  return std::shared_ptr<const PreparedResponse>(std::move(not_modified));
}

}  // namespace

AnswerCache::AnswerCache(AnswerCacheLimits limits, Builder build)
    : max_entries_(EntriesPerShard(limits, kShards)),
      max_bytes_(limits.MaxBytes / kShards),
      build_(std::move(build)),
      text_answers_(build_),
      max_prepared_bytes_(limits.MaxPreparedBytes) {
  for (Shard& shard : shards_) {
    shard.SeenOnce.assign(max_entries_ * kSeenSlotsPerEntry, 0);
    // Buckets for the most entries at once, made now so that they never grow.
    shard.ByTarget.reserve(max_entries_);
    shard.FixedBytes = sizeof(Shard) + shard.SeenOnce.capacity() * sizeof(uint64_t) +
                       shard.ByTarget.bucket_count() * sizeof(void*) + 2 * kAllocationOverhead;
  }
}

std::shared_ptr<const PreparedAnswers> AnswerCache::VersionOf(
    const std::shared_ptr<const ServedList>& list) {
  std::lock_guard lock(version_mutex_);
  // The answers of the version before go with the last connection that holds them.
  if (!version_ || version_->List() != list)
    version_ = std::make_shared<const PreparedAnswers>(list, max_prepared_bytes_);
  return version_;
}

ServedAnswer AnswerCache::Answer(const WebRequest& request, const PreparedAnswers& version) {
  const std::shared_ptr<const ServedList>& list = version.List();
  if (!IsKeptMethod(request.Method)) return Prepare(Respond(request, *list));
  uint64_t hash = TargetHash(request.Target);
  if (PreparedAnswers::Found prepared = version.Find(request.Target, hash, build_);
      prepared.Answer) {
    PreparedCounts& counts = prepared_counts_[hash % kShards];
    (prepared.Made ? counts.Misses : counts.Hits).fetch_add(1, std::memory_order_relaxed);
    return Conditioned(request, *list, std::move(prepared.Answer));
  }
  if (std::shared_ptr<const PreparedResponse> text = text_answers_.Find(request, list))
    return Conditioned(request, *list, std::move(text));
  Shard& shard = shards_[hash % kShards];
  std::shared_ptr<const PreparedResponse> answer = Kept(shard, request.Target, list);
  (answer ? shard.Hits : shard.Misses).fetch_add(1, std::memory_order_relaxed);
  if (!answer) {
    answer = Prepare(build_(request, *list));
    if (answer->Status == 200) Keep(shard, hash, request.Target, list, answer);
  }
  return Conditioned(request, *list, std::move(answer));
}

std::shared_ptr<const PreparedResponse> AnswerCache::Kept(
    Shard& shard, std::string_view target, const std::shared_ptr<const ServedList>& list) {
  std::lock_guard lock(shard.Mutex);
  if (shard.Version != list) return nullptr;
  auto found = shard.ByTarget.find(target);
  if (found == shard.ByTarget.end()) return nullptr;
  shard.Recent.splice(shard.Recent.begin(), shard.Recent, found->second);
  return found->second->Answer;
}

void AnswerCache::Keep(Shard& shard, uint64_t hash, std::string_view target,
                       const std::shared_ptr<const ServedList>& list,
                       const std::shared_ptr<const PreparedResponse>& answer) {
  Entry entry{std::string(target), answer, 0};
  entry.Bytes = kEntryNodeBytes + HeapBytes(entry.Target) + answer->MemoryBytes();
  if (entry.Bytes > (max_bytes_ - shard.FixedBytes) / kLargestShare) return;
  // Never zero, which marks a free slot.
  uint64_t tag = (hash / kShards) | 1;
  std::lock_guard lock(shard.Mutex);
  if (shard.Version != list) {
    shard.Version = list;
    shard.Recent.clear();
    shard.ByTarget.clear();
    shard.Bytes = 0;
  }
  // Two slots a target may take, so that two targets in use that share one slot do not keep
  // each other out.
  uint64_t& first = shard.SeenOnce[(hash / kShards) % shard.SeenOnce.size()];
  uint64_t& second =
      shard.SeenOnce[(hash >> 32 ^ hash * 0x9E3779B97F4A7C15ULL) % shard.SeenOnce.size()];
  if (first != tag && second != tag) {
    uint64_t& free = first == 0              ? first
                     : second == 0           ? second
                     : shard.NextSlotIsFirst ? first
                                             : second;
    shard.NextSlotIsFirst = !shard.NextSlotIsFirst;
    free = tag;
    return;
  }
  if (shard.ByTarget.contains(target)) return;  // kept by another thread meanwhile
  while (!shard.Recent.empty() && (shard.Recent.size() >= max_entries_ ||
                                   shard.FixedBytes + shard.Bytes + entry.Bytes > max_bytes_)) {
    shard.Bytes -= shard.Recent.back().Bytes;
    shard.ByTarget.erase(shard.Recent.back().Target);
    shard.Recent.pop_back();
  }
  shard.Bytes += entry.Bytes;
  shard.Recent.push_front(std::move(entry));
  shard.ByTarget.emplace(shard.Recent.front().Target, shard.Recent.begin());
}

size_t AnswerCache::Entries() {
  size_t entries = 0;
  for (Shard& shard : shards_) {
    std::lock_guard lock(shard.Mutex);
    entries += shard.Recent.size();
  }
  return entries;
}

CacheCounts AnswerCache::Counts() const {
  CacheCounts counts;
  for (const Shard& shard : shards_) {
    counts.Hits += shard.Hits.load(std::memory_order_relaxed);
    counts.Misses += shard.Misses.load(std::memory_order_relaxed);
  }
  for (const PreparedCounts& prepared : prepared_counts_) {
    counts.Hits += prepared.Hits.load(std::memory_order_relaxed);
    counts.Misses += prepared.Misses.load(std::memory_order_relaxed);
  }
  counts.Hits += text_answers_.Hits();
  counts.Misses += text_answers_.Misses();
  return counts;
}

size_t AnswerCache::Bytes() {
  size_t bytes = 0;
  for (Shard& shard : shards_) {
    std::lock_guard lock(shard.Mutex);
    bytes += shard.FixedBytes + shard.Bytes;
  }
  return bytes;
}

}  // namespace qm::tool
