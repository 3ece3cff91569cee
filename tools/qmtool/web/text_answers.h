#ifndef QM170_TOOLS_QMTOOL_WEB_TEXT_ANSWERS_H_
#define QM170_TOOLS_QMTOOL_WEB_TEXT_ANSWERS_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "web/prepared_response.h"
#include "web/served_list.h"
#include "web/web_api.h"

namespace qm::tool {

// The answers that show a text file, prepared once per version of the list and shared by every
// request that asks for them, however it writes the key: /api/v1/text/KEY, the page
// /?call=KEY and its /page/answer?call=KEY. A text file may hold a MiB, and its page six, so
// that an answer made for each request, or kept once per way of asking, would let the clients
// decide how much memory the server takes.
class TextAnswers {
 public:
  using Builder = std::function<WebResponse(const WebRequest&, const ServedList&)>;

  explicit TextAnswers(Builder build) : build_(std::move(build)) {}

  // The answer to a GET or HEAD `request` when it shows a text file of `list`, made by the
  // first request that asks (the others wait for it); nullptr for any other request.
  std::shared_ptr<const PreparedResponse> Find(const WebRequest& request,
                                               const std::shared_ptr<const ServedList>& list);

  // How often an answer was found made, and how often it had to be made.
  uint64_t Hits() const { return hits_.load(std::memory_order_relaxed); }
  uint64_t Misses() const { return misses_.load(std::memory_order_relaxed); }

 private:
  enum class Form { kText, kPage, kPageAnswer };
  struct Slot {
    std::once_flag Made;
    std::shared_ptr<const PreparedResponse> Answer;
  };
  // The answers of one version, a slot for each form of each key that shows a text file; the
  // slots are all made with the version, so that requests only look them up.
  struct Version {
    std::shared_ptr<const ServedList> List;
    std::map<std::pair<Form, std::string>, Slot> Slots;
  };

  std::shared_ptr<Version> VersionOf(const std::shared_ptr<const ServedList>& list);

  const Builder build_;
  std::mutex mutex_;
  std::shared_ptr<Version> version_;
  std::atomic<uint64_t> hits_ = 0;
  std::atomic<uint64_t> misses_ = 0;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_WEB_TEXT_ANSWERS_H_
