#include "readers/call_argument.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/normalised_call.h"

namespace qm::tool {
namespace {

// The calls of standard input one a line with their line numbers: blank lines passed over, a
// CR before the line's end dropped, and a line of any length held in a bounded part that still
// reads as too long.
TEST(CallLinesTest, OneCallALineWithItsNumber) {
  struct Case {
    std::string input;
    std::vector<std::pair<size_t, std::string>> calls;  // line number, key or problem
  };
  std::string endless(1 << 20, 'K');
  const std::vector<Case> cases = {
      {"k1abc\n\n  w2xyz/p \r\n", {{1, "K1ABC"}, {3, "W2XYZ/P"}}},
      {"K1ABC\nK2ABC", {{1, "K1ABC"}, {2, "K2ABC"}}},
      {" \n\r\n\n", {}},
      {"K1=ABC\nK2ABC\n", {{1, "holds \"=\", a route marker"}, {2, "K2ABC"}}},
      {endless + "\nK2ABC\n", {{1, "a call longer than 64 characters"}, {2, "K2ABC"}}},
      {"K1ABC" + std::string(1 << 20, ' ') + "\r\n", {{1, "K1ABC"}}},
      {"K1ABC" + std::string(1 << 20, ' ') + "X\n", {{1, "a call longer than 64 characters"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input.substr(0, 40)));
    std::istringstream in(c.input);
    CallLines lines(in);
    std::vector<std::pair<size_t, std::string>> read;
    while (std::optional<std::string_view> line = lines.Next()) {
      NormalisedCall call(*line);
      read.emplace_back(lines.LineNumber(), call.Accepted() ? call.Key() : call.Problem());
    }
    ASSERT_EQ(read.size(), c.calls.size());
    for (size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].first, c.calls[i].first);
      EXPECT_NE(read[i].second.find(c.calls[i].second), std::string::npos) << read[i].second;
    }
  }
}

}  // namespace
}  // namespace qm::tool
