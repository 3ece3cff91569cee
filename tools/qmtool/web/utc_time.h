#ifndef QM170_TOOLS_QMTOOL_WEB_UTC_TIME_H_
#define QM170_TOOLS_QMTOOL_WEB_UTC_TIME_H_

#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qm::tool {

// The forms in which the server writes a time, always in UTC.
enum class UtcTimeForm {
  kIso8601,   // "2026-12-25T05:00:00Z", as the JSON documents give it
  kHttpDate,  // "Fri, 25 Dec 2026 05:00:00 GMT", as HTTP headers give it
};

std::string UtcTime(time_t seconds, UtcTimeForm form);

// The time an HTTP date names; nullopt for a text in any other form.
std::optional<time_t> ParseHttpDate(std::string_view text);

// The Date header line ("Date: ...\r\n") of the current second, made once a second and shared
// by every answer sent within it; each connection holds the line of its last answer while the
// second lasts, so that the threads seldom meet here.
class DateHeaderLine {
 public:
  // The line of second `now`, the clock's time as the caller read it.
  std::shared_ptr<const std::string> Of(time_t now);

 private:
  std::mutex mutex_;
  time_t second_ = -1;
  std::shared_ptr<const std::string> line_;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_WEB_UTC_TIME_H_
