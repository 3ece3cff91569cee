/*
 * Checks key patterns against a data file built from a small route list and read through a file
 * system that records its reads. Each search clears that record first, so the reads left
 * afterwards are its own, without those of opening the file. The pattern's minimum of literal
 * characters is tested without a file.
 */
#include "readers/find.h"

#include <gtest/gtest.h>

#include "common/data_file.h"
#include "list/builder.h"
#include "support/recording_file_system.h"

namespace qm::tool {
namespace {

// VP8BB has two routes to bring in a continuation entry, and *VP8X holds a literal "*" in the key
// itself.
constexpr const char* kList =
    "date 170 = 15 DEC 26\n"
    "*VP8X    via P.O. Box 1\n"
    "3B8VP    via W1AW\n"
    "K1ABC    via W1AW\n"
    "K1ABD/P  via W1AW\n"
    "K2ABC    via W1AW\n"
    "VP8A     via W1AW\n"
    "VP8BB    via W1AW\n"
    "VP8BB    via BUREAU\n"
    "VP9Q     via W1AW\n";

class FindTest : public ::testing::Test {
 protected:
  FindTest() : files_(BuildDataFile(ParseRouteList(kList, "list"))) {
    issue_ = StartOn(files_, "QM170.OVL");
  }
  std::vector<std::string> Find(const std::string& pattern) {
    files_.reads.clear();
    return FindKeys(RouteData{files_, issue_}, KeyPattern(pattern));
  }

  test::RecordingFileSystem files_;
  IssueState issue_;
};

TEST_F(FindTest, PatternsMatchKeysInIndexOrder) {
  struct Case {
    const char* pattern;
    std::vector<std::string> keys;
  };
  // VP?*B needs a step back: "*" first takes nothing, B matches the fourth character of VP8BB, and
  // one B is left over, so "*" takes the first B instead.
  const std::vector<Case> cases = {
      {"VP8*", {"VP8A", "VP8BB"}},  // a continuation entry is no key of its own
      {"vp8*", {"VP8A", "VP8BB"}},
      {"*VP8*", {"*VP8X", "VP8A", "VP8BB"}},
      {"*B8*", {"3B8VP"}},
      {"K?ABC", {"K1ABC", "K2ABC"}},
      {"K1AB?", {"K1ABC"}},
      {"K1AB*", {"K1ABC", "K1ABD/P"}},
      {"*/P", {"K1ABD/P"}},
      {"VP?*B", {"VP8BB"}},
      {"K1ABC", {"K1ABC"}},
      {"ZZ*", {}},
      {"__*", {}},  // the builder's end entry is no key of the list
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Find(c.pattern), c.keys) << c.pattern;
  }
}

TEST_F(FindTest, PrefixPatternSearchesInsteadOfScanning) {
  Find("VP8*");
  size_t prefix_reads = files_.reads.size();
  // The leading "*" leaves no literal prefix to search for.
  Find("*P8*");
  size_t scan_reads = files_.reads.size();
  // A binary search of the full index, then the matching keys and the first key past them.
  EXPECT_LE(prefix_reads, 20u);
  EXPECT_GE(scan_reads, static_cast<size_t>(IndexRecordCount));
}

TEST(KeyPatternTest, TooFewLiteralCharactersAreRefused) {
  for (const char* pattern : {"", "K", "K*", "*K*", "??", "*?*", "?*?"}) {
    EXPECT_THROW(KeyPattern{pattern}, std::invalid_argument) << pattern;
  }
  // The literals need not adjoin: K and 1 make two, though the prefix is only K.
  EXPECT_NO_THROW(KeyPattern{"K?1"});
}

}  // namespace
}  // namespace qm::tool
