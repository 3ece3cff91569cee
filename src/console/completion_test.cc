/*
 * Checks CompleteQuery against small key lists and CandidateRows against exact row texts and
 * sizes. ListCompleter returns matches in the order of its list, so a test must hand it sorted
 * keys: CompleteQuery compares only the first and last key to find the shared start.
 */
#include "console/completion.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qm {
namespace {

// Keys from a sorted list.
class ListCompleter : public KeyCompleter {
 public:
  explicit ListCompleter(std::vector<std::string> keys) : keys_(std::move(keys)) {}
  std::vector<std::string> KeysStartingWith(const std::string& prefix, size_t limit) override {
    std::vector<std::string> found;
    for (const std::string& key : keys_) {
      // Once `limit` keys are found the scan runs on without adding more, so the result is the
      // first matches in list order.
      if (key.starts_with(prefix) && found.size() < limit) found.push_back(key);
    }
    return found;
  }

 private:
  std::vector<std::string> keys_;
};

TEST(CompleteQueryTest, TypedItemBecomesAKeyOrWhatTheKeysShare) {
  // W1,X holds a comma, so the same typed item completes inside quotes and is refused without
  // them.
  ListCompleter completer({"K1ABC", "K1ABD", "K1XYZ", "K4CB", "W1,X"});
  struct Case {
    const char* typed;
    std::optional<std::string> text;
    std::vector<std::string> candidates;
  } cases[] = {
      {"k4", "K4CB", {}},
      {"K4CB", "K4CB", {}},
      {"   k4", "   K4CB", {}},  // what stands before the item stays
      {"\"k4", "\"K4CB", {}},
      {"k1a", "K1AB", {"K1ABC", "K1ABD"}},
      {"k1", "K1", {"K1ABC", "K1ABD", "K1XYZ"}},
      {"\"w1,", "\"W1,X", {}},  // a quoted item may hold a comma
      {"w1,", std::nullopt, {}},
      {"q9", std::nullopt, {}},
      {"", std::nullopt, {}},
      {"  ", std::nullopt, {}},
      {"\"", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    std::optional<Completion> completion = CompleteQuery(c.typed, completer);
    // An assertion that ends the test is needed here, because the lines below dereference both
    // optionals.
    ASSERT_EQ(completion.has_value(), c.text.has_value()) << c.typed;
    if (!completion) continue;
    EXPECT_EQ(completion->Text, *c.text) << c.typed;
    EXPECT_EQ(completion->Candidates, c.candidates) << c.typed;
    EXPECT_FALSE(completion->More);
  }
}

TEST(CompleteQueryTest, ManyCandidatesAreCutShort) {
  std::vector<std::string> keys;
  // K100 to K199 all begin with K1, so 100 keys compete for 60 places and the last one listed is
  // K159.
  for (int n = 100; n < 200; ++n) keys.push_back("K" + std::to_string(n));
  ListCompleter completer(keys);
  std::optional<Completion> completion = CompleteQuery("k1", completer);
  ASSERT_TRUE(completion);
  EXPECT_TRUE(completion->More);
  EXPECT_EQ(completion->Text, "K1");
  ASSERT_EQ(completion->Candidates.size(), MaxListedKeys);
  EXPECT_EQ(completion->Candidates.back(), "K" + std::to_string(100 + MaxListedKeys - 1));
}

TEST(CandidateRowsTest, ColumnsAcrossTheScreen) {
  std::vector<std::string> keys = {"K1ABC", "K1ABD", "VP2EXYZ"};
  // The longest key has 7 characters, so columns are 9 wide and each five-character key is
  // followed by four blanks.
  EXPECT_EQ(CandidateRows(keys, false), (std::vector<std::string>{"K1ABC    K1ABD    VP2EXYZ"}));
  std::vector<std::string> many(10, "AB");  // 4 columns each: 20 to a row
  // The first ten keys stay and fifteen more are added, which leaves five for the second row.
  many.resize(25, "CD");
  std::vector<std::string> rows = CandidateRows(many, true);
  ASSERT_EQ(rows.size(), 3u);
  // The twentieth key starts at column 19 * 4 = 76 and gets no padding after it, hence 78.
  EXPECT_EQ(rows[0].size(), 78u);
  EXPECT_EQ(rows[1], "CD  CD  CD  CD  CD");
  EXPECT_EQ(rows[2], "...");
}

}  // namespace
}  // namespace qm
