// The session fuzzer's corpus, and the findings kept beside it, replayed in the ordinary build:
// every input must run to a normal end or to the program's own report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "session_input.h"

namespace qm::fuzz {
namespace {

TEST(FuzzCorpusTest, EverySessionInputEndsProperly) {
  int inputs = 0;
  for (const char* directory : {"/fuzz/corpus/session", "/fuzz/findings/session"}) {
    std::filesystem::path path = std::string(QM_SOURCE_DIR) + directory;
    if (!std::filesystem::exists(path)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      std::ifstream file(entry.path(), std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                 std::istreambuf_iterator<char>());
      SessionOutcome outcome = RunSession(ParseSessionInput(bytes));
      EXPECT_EQ(CheckOutcome(outcome), "") << entry.path() << "\n" << outcome.output;
      ++inputs;
    }
  }
  EXPECT_GT(inputs, 0);
}

}  // namespace
}  // namespace qm::fuzz
