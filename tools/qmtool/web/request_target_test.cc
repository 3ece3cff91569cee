/*
 * Checks the decoder alone through a table, and then the splitting of whole targets, both good and
 * refused.
 */
#include "web/request_target.h"

#include <gtest/gtest.h>

namespace qm::tool {
namespace {

TEST(RequestTargetTest, PercentDecoding) {
  struct Case {
    const char* text;
    bool query;
    std::optional<std::string> decoded;
  };
  // The "+" rows differ in the query flag alone. The "%00" row builds its string by length, since
  // a literal would end at the zero byte. In "%%41" the second "%" is taken as a digit and
  // refused.
  for (const Case& c : std::vector<Case>{
           {"VP8ZZ%2FMM", false, "VP8ZZ/MM"},
           {"VP8ZZ%2fmm", false, "VP8ZZ/mm"},
           {"a+b", false, "a+b"},
           {"a+b", true, "a b"},
           {"%00", false, std::string(1, '\0')},
           {"%", false, std::nullopt},
           {"%4", false, std::nullopt},
           {"ab%4", false, std::nullopt},
           {"%zz", false, std::nullopt},
           {"%%41", false, std::nullopt},
           {"", false, ""},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PercentDecoded(c.text, c.query), c.decoded);
  }
}

TEST(RequestTargetTest, PathAndQuery) {
  std::optional<RequestTarget> target =
      ParseRequestTarget("/api/v1/lookup?call=9M2TZ&&call=c6axx&limit&x=a%3Db=c&call=V%2B1");
  ASSERT_TRUE(target);
  EXPECT_EQ(target->RawPath, "/api/v1/lookup");
  EXPECT_EQ(target->Values("call"), (std::vector<std::string>{"9M2TZ", "c6axx", "V+1"}));
  // A parameter without "=" is present with an empty value, unlike a missing one, which gives
  // nullopt.
  EXPECT_EQ(target->Value("limit"), "");
  EXPECT_EQ(target->Value("x"), "a=b=c");
  EXPECT_EQ(target->Value("missing"), std::nullopt);

  // The path stays encoded, so that a "%2F" inside a call is told from a "/".
  EXPECT_EQ(ParseRequestTarget("/api/v1/lookup/VP8ZZ%2FMM")->RawPath, "/api/v1/lookup/VP8ZZ%2FMM");
  // The first four do not begin with "/"; the last two have a broken escape, one in the path and
  // one in the query.
  for (const char* bad : {"", "api/v1/list", "http://host/", "*", "/a%zz", "/a?x=%4"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ParseRequestTarget(bad), std::nullopt);
  }
}

}  // namespace
}  // namespace qm::tool
