#include "readers/call_argument.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qm::tool {
namespace {

// "-" stands for the calls on standard input, one a line, and so does no call at all when
// standard input is no terminal.
TEST(CallArgumentTest, CallsFromStandardInput) {
  struct Case {
    std::vector<std::string> calls;
    std::string input;
    bool terminal;
    std::vector<std::string> read;  // the calls then looked up
    const char* error;              // nullptr: none
  };
  const std::vector<Case> cases = {
      {{}, "k1abc\n\n  w2xyz/p \r\n", false, {"k1abc", "  w2xyz/p "}, nullptr},
      {{"-"}, "K1ABC\nK2ABC", true, {"K1ABC", "K2ABC"}, nullptr},
      {{"K3ABC", "-", "K1ABC"}, "K2ABC\n", false, {"K3ABC", "K2ABC", "K1ABC"}, nullptr},
      {{"K1ABC"}, "K2ABC\n", false, {"K1ABC"}, nullptr},
      {{}, "K1ABC\n", true, {}, "give the calls to look up, or - to read them"},
      {{"-"}, "\n \n", false, {}, "standard input holds no call to look up"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    std::vector<std::string> calls = c.calls;
    std::istringstream in(c.input);
    std::optional<std::string> error = ReadCallsFromInput(calls, in, c.terminal);
    if (c.error) {
      ASSERT_TRUE(error.has_value());
      EXPECT_NE(error->find(c.error), std::string::npos) << *error;
    } else {
      EXPECT_EQ(error, std::nullopt);
      EXPECT_EQ(calls, c.read);
    }
  }
}

}  // namespace
}  // namespace qm::tool
