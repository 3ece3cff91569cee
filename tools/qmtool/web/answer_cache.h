#ifndef QM170_TOOLS_QMTOOL_ANSWER_CACHE_H_
#define QM170_TOOLS_QMTOOL_ANSWER_CACHE_H_

#include <map>
#include <memory>
#include <shared_mutex>
#include <string>

#include "web/served_list.h"
#include "web/web_api.h"

namespace qm::tool {

// Answers kept per version of the list: a list never changes once loaded, so the answer to a
// GET or HEAD of a target is the same until the list is replaced, and the many clients asking
// for the same calls are answered without a lookup. Bounded in bytes; once full, further
// answers are computed each time.
class AnswerCache {
 public:
  explicit AnswerCache(size_t max_bytes) : max_bytes_(max_bytes) {}

  WebResponse Answer(const WebRequest& request, const std::shared_ptr<const ServedList>& list);

 private:
  const size_t max_bytes_;
  std::shared_mutex mutex_;
  std::shared_ptr<const ServedList> version_;
  std::map<std::string, WebResponse, std::less<>> answers_;
  size_t bytes_ = 0;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_ANSWER_CACHE_H_
