#include "common/normalised_call.h"

#include <gtest/gtest.h>

namespace qm::tool {
namespace {

// Every door reads a call alike: trimmed and upper-cased, refused with one message when no
// key could be it; a pattern keeps its wildcards; the buffer reads the same without a string.
TEST(NormalisedCallTest, OneReadingOfACall) {
  struct Case {
    std::string text;
    CallForm form;
    const char* key;      // nullptr: refused
    const char* problem;  // a part of the message when refused
  };
  const std::vector<Case> cases = {
      {" w5qrm ", CallForm::kKey, "W5QRM", nullptr},
      {"help", CallForm::kKey, "HELP", nullptr},
      {"*w5qrm", CallForm::kKey, "*W5QRM", nullptr},
      {"dl/g1ahk", CallForm::kKey, "DL/G1AHK", nullptr},
      {"  ", CallForm::kKey, nullptr, "an empty call names no key"},
      {"K1 ABC", CallForm::kKey, nullptr, "\"K1 ABC\" holds a blank"},
      {"K1\tABC", CallForm::kKey, nullptr, "holds the control character \\x09"},
      {"K1\x7f", CallForm::kKey, nullptr, "holds the control character \\x7f"},
      {"K1\xc3\xa9", CallForm::kKey, nullptr, "holds a character outside ASCII"},
      {"K1=ABC", CallForm::kKey, nullptr, "holds \"=\", a route marker"},
      {"K1ABC?", CallForm::kKey, nullptr, "holds \"?\", a route marker"},
      {std::string(64, 'K'), CallForm::kKey,
       "KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK", nullptr},
      {std::string(65, 'K'), CallForm::kKey, nullptr, "a call longer than 64 characters"},
      {" vp8*? ", CallForm::kPattern, "VP8*?", nullptr},
      {"vp8<", CallForm::kPattern, nullptr, "holds \"<\", a route marker"},
  };
  CallBuffer buffer;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    NormalisedCall call(c.text, c.form);
    std::optional<std::string_view> read = buffer.Normalise(c.text, c.form);
    EXPECT_EQ(call.Accepted(), c.key != nullptr);
    EXPECT_EQ(read.has_value(), c.key != nullptr);
    if (c.key) {
      EXPECT_EQ(call.Key(), c.key);
      EXPECT_EQ(read.value_or(""), c.key);
      EXPECT_EQ(call.Problem(), "");
    } else {
      EXPECT_EQ(call.Key(), "");
      EXPECT_NE(call.Problem().find(c.problem), std::string::npos) << call.Problem();
    }
  }
}

// The home call a portable call's answer comes from, by the rule annotate has always used.
TEST(NormalisedCallTest, PortableHomeCall) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"G1AHK/A", "G1AHK"},    {"DL/G1AHK", "G1AHK"},   {"G1AHK/P", "G1AHK"},
      {"VP2E/9M2TZ", "9M2TZ"}, {"G1AHK", std::nullopt}, {"*G1AHK/P", std::nullopt},
      {"AB/CD", std::nullopt},  // its longest part is no callsign
  };
  for (const auto& [key, home] : cases) EXPECT_EQ(PortableHomeCall(key), home) << key;
}

}  // namespace
}  // namespace qm::tool
