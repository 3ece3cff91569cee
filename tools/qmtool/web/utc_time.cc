/*
 * Converts between seconds since the epoch and UTC text, and keeps one ready Date line for the
 * second last asked for.
 */
#include "web/utc_time.h"

namespace qm::tool {
namespace {

constexpr const char* kHttpDateFormat = "%a, %d %b %Y %H:%M:%S GMT";

}  // namespace

std::string UtcTime(time_t seconds, UtcTimeForm form) {
  std::tm time{};
  gmtime_r(&seconds, &time);
  char text[40];
  std::strftime(text, sizeof text,
                form == UtcTimeForm::kIso8601 ? "%Y-%m-%dT%H:%M:%SZ" : kHttpDateFormat, &time);
  return text;
}

std::shared_ptr<const std::string> DateHeaderLine::Of(time_t now) {
  std::lock_guard lock(mutex_);
  // A clock set back also makes a new line; holders of the old one keep it.
  if (now != second_) {
    second_ = now;
    line_ = std::make_shared<const std::string>("Date: " + UtcTime(now, UtcTimeForm::kHttpDate) +
                                                "\r\n");
  }
  return line_;
}

std::optional<time_t> ParseHttpDate(std::string_view text) {
  std::tm time{};
  std::string copy(text);
  const char* end = strptime(copy.c_str(), kHttpDateFormat, &time);
  // strptime stops where the format ends, so text left over after GMT is refused here.
  if (end == nullptr || *end != '\0') return std::nullopt;
  return timegm(&time);
}

}  // namespace qm::tool
