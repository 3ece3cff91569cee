/*
 * Checks both written forms against fixed times, parses the HTTP form back, and tries texts that
 * ParseHttpDate must turn down.
 */
#include "web/utc_time.h"

#include <gtest/gtest.h>

#include <vector>

namespace qm::tool {
namespace {

TEST(UtcTimeTest, BothForms) {
  struct Case {
    time_t seconds;
    const char* iso;
    const char* http;
  };
  // The last two rows are one second apart, which covers the step into the leap day of 2000.
  const std::vector<Case> cases = {
      {0, "1970-01-01T00:00:00Z", "Thu, 01 Jan 1970 00:00:00 GMT"},
      {1798174800, "2026-12-25T05:00:00Z", "Fri, 25 Dec 2026 05:00:00 GMT"},
      {951782399, "2000-02-28T23:59:59Z", "Mon, 28 Feb 2000 23:59:59 GMT"},
      {951782400, "2000-02-29T00:00:00Z", "Tue, 29 Feb 2000 00:00:00 GMT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UtcTime(c.seconds, UtcTimeForm::kIso8601), c.iso);
    EXPECT_EQ(UtcTime(c.seconds, UtcTimeForm::kHttpDate), c.http);
    EXPECT_EQ(ParseHttpDate(c.http), c.seconds) << c.http;
  }
}

TEST(UtcTimeTest, OnlyHttpDatesParse) {
  // Among the near misses, one lacks GMT, one goes on after it, and one has dashes and a full
  // weekday.
  for (const char* text :
       {"", "2026-12-25T05:00:00Z", "Fri, 25 Dec 2026 05:00:00",
        "Fri, 25 Dec 2026 05:00:00 GMT trailing", "Friday, 25-Dec-26 05:00:00 GMT"})
    EXPECT_EQ(ParseHttpDate(text), std::nullopt) << text;
}

}  // namespace
}  // namespace qm::tool
