#ifndef QM170_TOOLS_QMTOOL_WEB_PREPARED_ANSWERS_H_
#define QM170_TOOLS_QMTOOL_WEB_PREPARED_ANSWERS_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "web/prepared_response.h"
#include "web/served_list.h"
#include "web/web_api.h"

namespace qm::tool {

// The answers of one version of the list to the lookup of each of its keys, as the page and the
// API write it (/api/v1/lookup/KEY, for a key of letters and digits), each prepared at its first
// request and then shared by every request for it while the version lives. The targets are
// fixed with the version, so that finding an answer is one probe of a table that never changes
// and no lock; an answer is set once, and its bytes go with the version. What the table holds
// is bounded by bytes: once they are taken, the answers not prepared yet are left to the
// bounded cache (AnswerCache).
class PreparedAnswers {
 public:
  using Builder = std::function<WebResponse(const WebRequest&, const ServedList&)>;

  PreparedAnswers(std::shared_ptr<const ServedList> list, size_t max_bytes);
  PreparedAnswers(const PreparedAnswers&) = delete;
  PreparedAnswers& operator=(const PreparedAnswers&) = delete;

  const std::shared_ptr<const ServedList>& List() const { return list_; }

  struct Found {
    ServedAnswer Answer;  // empty when the table holds no answer for the target
    bool Made = false;    // made for this request
  };
  // The answer to a GET or HEAD of `target`, whose hash is `hash`, without its conditions;
  // made by `build` at the first request (a 200 is kept, any other status served once and left
  // to the cache from then on). Empty for a target that is not in the table, or when the room
  // is taken.
  Found Find(std::string_view target, uint64_t hash, const Builder& build) const;

  // What the prepared answers hold, counted as PreparedResponse::MemoryBytes counts them.
  size_t Bytes() const { return bytes_.load(std::memory_order_relaxed); }

 private:
  struct Slot {
    uint64_t Hash = 0;
    uint32_t Offset = 0;  // of the target in targets_
    uint32_t Length = 0;  // 0 for a free slot
    mutable std::atomic<const PreparedResponse*> Answer = nullptr;
  };

  Found Fill(const Slot& slot, std::string_view target, const Builder& build) const;

  const std::shared_ptr<const ServedList> list_;
  const size_t max_bytes_;
  std::string targets_;      // every target of the table, one after another
  std::vector<Slot> slots_;  // a power of two of them, at most half used
  size_t mask_ = 0;
  // Set in the slot of a target whose answer is not kept, so that it is made only once here.
  const PreparedResponse not_kept_;
  mutable std::mutex filling_;
  // The answers set in the slots, held for as long as the version.
  mutable std::vector<std::shared_ptr<const PreparedResponse>> kept_;
  mutable std::atomic<size_t> bytes_ = 0;
};

// The hash by which a target is found, in the table and in the cache alike.
uint64_t TargetHash(std::string_view target);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_WEB_PREPARED_ANSWERS_H_
