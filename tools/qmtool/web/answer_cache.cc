/*
 * Looks up GET and HEAD answers by target, kept before any condition is applied, so one entry
 * serves requests with different conditions; a new list pointer empties the cache.
 */
#include "web/answer_cache.h"

#include <mutex>

namespace qm::tool {

WebResponse AnswerCache::Answer(const WebRequest& request,
                                const std::shared_ptr<const ServedList>& list) {
  if (request.Method != "GET" && request.Method != "HEAD") return Respond(request, *list);
  {
    std::shared_lock lock(mutex_);
    if (version_ == list) {
      auto it = answers_.find(request.Target);
      if (it != answers_.end()) return ApplyConditions(request, *list, it->second);
    }
  }
  // Computed with no lock held, so two threads may both compute a missing answer; emplace keeps
  // the first and its bytes count once.
  WebResponse response = RespondUnconditionally(request, *list);
  if (response.Status == 200 || response.Status == 404) {
    size_t bytes = request.Target.size() + response.Body.size();
    std::unique_lock lock(mutex_);
    if (version_ != list) {
      version_ = list;
      answers_.clear();
      bytes_ = 0;
    }
    if (bytes_ + bytes <= max_bytes_ && answers_.emplace(request.Target, response).second)
      bytes_ += bytes;
  }
  return ApplyConditions(request, *list, std::move(response));
}

}  // namespace qm::tool
