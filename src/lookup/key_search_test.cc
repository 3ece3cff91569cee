/*
 * Checks the prefix search on a short hand-made index, for continuations, limits and misses, and
 * on an index filled to its last record, for the halving. Entries are added in ascending key
 * order, which the search depends on.
 */
#include "lookup/key_search.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "datafile/memory_file_system.h"
#include "support/raw_image.h"

namespace qm {
namespace {

class KeySearchTest : public ::testing::Test {
 protected:
  std::vector<std::string> Find(const test::RawImage& image, const std::string& prefix,
                                size_t limit = 10) {
    files_.Add("QM170.OVL", image.Bytes());
    issue_.DataFilePath = "QM170.OVL";
    issue_.Bias = 32;
    return FindKeysStartingWith(RouteData{files_, issue_}, prefix, limit);
  }

  MemoryFileSystem files_;
  IssueState issue_;
};

TEST_F(KeySearchTest, KeysOfAPrefixWithoutTheirContinuations) {
  test::RawImage image;
  for (const char* entry :
       {"A1=X", "K1ABC=X", "K1ABC:=Y", "K1ABC:=Z", "K1ABD=X", "K1B=X", "K2=X", "K2:=Y"}) {
    image.Entry(entry);
  }
  using Keys = std::vector<std::string>;
  EXPECT_EQ(Find(image, "K1A"), (Keys{"K1ABC", "K1ABD"}));
  EXPECT_EQ(Find(image, "K1"), (Keys{"K1ABC", "K1ABD", "K1B"}));
  EXPECT_EQ(Find(image, "K1", 2), (Keys{"K1ABC", "K1ABD"}));
  EXPECT_EQ(Find(image, "K1ABC"), (Keys{"K1ABC"}));
  EXPECT_EQ(Find(image, "K2"), (Keys{"K2"}));
  EXPECT_EQ(Find(image, "A"), (Keys{"A1"}));
  // "0" sorts before "A1", so the search stops at the first record, which does not match.
  EXPECT_EQ(Find(image, "0"), Keys{});
  EXPECT_EQ(Find(image, "K1C"), Keys{});
  // The rest of the index holds one key over and over; it counts once.
  EXPECT_EQ(Find(image, "ZZ"), (Keys{image.filler.substr(0, image.filler.find('='))}));
  // The whole filler text is longer than the key cut from it, so no key can begin with it.
  EXPECT_EQ(Find(image, image.filler), Keys{});
}

TEST_F(KeySearchTest, FindsItsPlaceInAFullIndex) {
  // Keys K00000, K00002... in every record, so a prefix lands anywhere in the index.
  test::RawImage image;
  for (RecordNumber r = FirstIndexRecord; r <= LastIndexRecord; ++r) {
    char key[8];
    // Zero padding makes text order equal number order. Seven bytes are used: "K", five digits and
    // the terminator.
    std::snprintf(key, sizeof key, "K%05d", (r - FirstIndexRecord) * 2);
    image.Entry(std::string(key) + "=X");
  }
  using Keys = std::vector<std::string>;
  EXPECT_EQ(Find(image, "K0000"), (Keys{"K00000", "K00002", "K00004", "K00006", "K00008"}));
  EXPECT_EQ(Find(image, "K1234"), (Keys{"K12340", "K12342", "K12344", "K12346", "K12348"}));
  // Only four keys, because K40716 is in the last record and the scan ends there.
  EXPECT_EQ(Find(image, "K4071"), (Keys{"K40710", "K40712", "K40714", "K40716"}));
  EXPECT_EQ(Find(image, "K40716"), (Keys{"K40716"}));
  // Above the last key, so the search ends one past the index and nothing is scanned.
  EXPECT_EQ(Find(image, "K40717"), Keys{});
}

}  // namespace
}  // namespace qm
