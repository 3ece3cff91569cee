#ifndef QM170_TOOLS_QMTOOL_WEB_ANSWER_CACHE_H_
#define QM170_TOOLS_QMTOOL_WEB_ANSWER_CACHE_H_

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "web/prepared_answers.h"
#include "web/prepared_response.h"
#include "web/served_list.h"
#include "web/text_answers.h"
#include "web/web_api.h"

namespace qm::tool {

// What the answers kept may hold: entries, and bytes with all they take counted (the answers,
// their headers, their targets, the table's nodes and buckets, the targets seen once).
struct AnswerCacheLimits {
  size_t MaxEntries = 1 << 15;
  size_t MaxBytes = 16 << 20;
  // What each version's prepared answers to the lookups of its keys may hold (PreparedAnswers).
  size_t MaxPreparedBytes = 16 << 20;
};

// How often an answer was found kept, and how often it had to be made.
struct CacheCounts {
  uint64_t Hits = 0;
  uint64_t Misses = 0;
};

// Answers kept per version of the list: a list never changes once loaded, so the answer to a
// GET or HEAD of a target is the same until the list is replaced, and the many clients asking
// for the same calls are answered without a lookup. The answers least recently asked for make
// room for new ones; an answer too large for an eighth of its shard's room is never kept. An
// answer is kept on its second request, and only a 200, so that a flood of targets each asked
// for once (misses above all) neither pushes out the answers in use nor costs memory. The
// answers that show a text file are kept apart, once per version (TextAnswers), and so are the
// lookups of the keys of each version, which it prepares at their first request (PreparedAnswers):
// the cache holds what is not prepared there.
class AnswerCache {
 public:
  // Makes an answer that is not kept: RespondUnconditionally, or one that a test counts.
  using Builder = std::function<WebResponse(const WebRequest&, const ServedList&)>;

  explicit AnswerCache(AnswerCacheLimits limits, Builder build = RespondUnconditionally);

  // The answers prepared for `list`, made once for the newest version asked for: what a
  // connection holds while it serves that version.
  std::shared_ptr<const PreparedAnswers> VersionOf(const std::shared_ptr<const ServedList>& list);

  // The answer to `request` from the version of `version`, which the caller holds for as long as
  // it sends the answer.
  ServedAnswer Answer(const WebRequest& request, const PreparedAnswers& version);

  // What is kept now, counted as the limits count it.
  size_t Entries();
  size_t Bytes();
  CacheCounts Counts() const;

 private:
  // Requests spread over shards by their target, each with a lock of its own, so that the
  // serving threads seldom wait for each other.
  static constexpr size_t kShards = 16;
  struct Entry {
    std::string Target;
    std::shared_ptr<const PreparedResponse> Answer;
    size_t Bytes;
  };
  struct Shard {
    std::mutex Mutex;
    std::shared_ptr<const ServedList> Version;
    std::list<Entry> Recent;  // the most recently asked for first
    std::unordered_map<std::string_view, std::list<Entry>::iterator> ByTarget;
    // A tag of each target asked for once and not kept, at one of two slots picked by its
    // hash; a newer target takes the slot, so the table never grows.
    std::vector<uint64_t> SeenOnce;
    bool NextSlotIsFirst = false;  // which of a target's slots it takes when both are used
    size_t Bytes = 0;
    size_t FixedBytes = 0;
    // Counted outside the lock, with relaxed atomics: a shard's requests are its own.
    std::atomic<uint64_t> Hits = 0;
    std::atomic<uint64_t> Misses = 0;
  };

  std::shared_ptr<const PreparedResponse> Kept(Shard& shard, std::string_view target,
                                               const std::shared_ptr<const ServedList>& list);
  void Keep(Shard& shard, uint64_t hash, std::string_view target,
            const std::shared_ptr<const ServedList>& list,
            const std::shared_ptr<const PreparedResponse>& answer);

  // The prepared answers found, and made, counted apart by their targets' hashes, each count on
  // a cache line of its own, so that the threads seldom write to the same.
  struct alignas(64) PreparedCounts {
    std::atomic<uint64_t> Hits = 0;
    std::atomic<uint64_t> Misses = 0;
  };

  const size_t max_entries_;  // per shard
  const size_t max_bytes_;    // per shard
  const Builder build_;
  // The answers that show a text file, too large for a shard's room, prepared once per version
  // all the same.
  TextAnswers text_answers_;
  std::array<Shard, kShards> shards_;
  std::array<PreparedCounts, kShards> prepared_counts_;
  const size_t max_prepared_bytes_;
  std::mutex version_mutex_;
  std::shared_ptr<const PreparedAnswers> version_;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_WEB_ANSWER_CACHE_H_
