/*
 * Checks the index search against an image whose index records each hold a key of their own, both
 * for where the cursor stops and for which records are read on the way. The image is built once
 * for the suite, while each test gets its own recording file system and cursor. The Search helper
 * clears the recorded reads first, so they are those of the last search alone; the cursor carries
 * over between searches unless a test resets it.
 */
#include "lookup/search.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "datafile/query_file_system.h"
#include "support/raw_image.h"
#include "support/recording_file_system.h"

namespace qm {
namespace {

// A full index of distinct keys K00000 (record 18) upward, in steps of 2 so that odd numbers
// fall between keys.
std::string KeyOf(RecordNumber record) {
  // The largest number is (20376 - 18) * 2 = 40716, so five digits suffice, text order equals
  // record order, and a key takes 7 of the 8 bytes with its terminator.
  char key[8];
  std::snprintf(key, sizeof key, "K%05d", (record - FirstIndexRecord) * 2);
  return key;
}

class SearchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::RawImage image;
    for (RecordNumber r = FirstIndexRecord; r <= LastIndexRecord; ++r) image.Entry(KeyOf(r) + "=X");
    bytes_ = new std::vector<uint8_t>(image.Bytes());
  }
  static void TearDownTestSuite() { delete bytes_; }

  void SetUp() override {
    files_ = std::make_unique<test::RecordingFileSystem>(*bytes_);
    issue_.DataFilePath = "QM170.OVL";
    issue_.Bias = 32;
  }
  void Search(const std::string& query) {
    files_->reads.clear();
    found_ = SearchIndex(RouteData{*files_, issue_}, query, cursor_);
  }

  static std::vector<uint8_t>* bytes_;
  std::unique_ptr<test::RecordingFileSystem> files_;
  IssueState issue_;
  IndexCursor cursor_;
  bool found_ = false;
};
std::vector<uint8_t>* SearchTest::bytes_ = nullptr;

TEST_F(SearchTest, FirstProbeIsTheMiddleRecord) {
  // The bounds start one outside the index, at 17 and 20377, so the first midpoint is 17 + 20360 /
  // 2 = 10197.
  Search(KeyOf(10197));
  EXPECT_EQ(files_->reads, std::vector<RecordNumber>{10197});
  EXPECT_TRUE(found_);
  EXPECT_EQ(cursor_.CurrentRecord, 10197);
}

// The searches of one query (a call and its follow-ups) open the file once, and the probes
// they share near the middle of the index are read once.
TEST_F(SearchTest, SearchesOfOneQueryOpenOnceAndReadEachRecordOnce) {
  const RecordNumber keys[] = {3000, 9000, 15000, 20000};
  size_t probes_one_by_one = 0;
  for (RecordNumber r : keys) {
    cursor_ = IndexCursor();
    Search(KeyOf(r));
    probes_one_by_one += files_->reads.size();
  }
  files_->Clear();
  QueryFileSystem query(*files_);
  for (RecordNumber r : keys) {
    IndexCursor cursor;
    ASSERT_TRUE(SearchIndex(RouteData{query, issue_}, KeyOf(r), cursor)) << KeyOf(r);
    EXPECT_EQ(cursor.CurrentRecord, r);
  }
  EXPECT_EQ(files_->opens, 1);
  std::set<RecordNumber> distinct(files_->reads.begin(), files_->reads.end());
  EXPECT_EQ(distinct.size(), files_->reads.size()) << "a part of the file read twice";
  // Each of the single searches began by reading record 10197, so sharing that probe alone already
  // saves reads.
  EXPECT_LT(files_->reads.size(), probes_one_by_one);
}

TEST_F(SearchTest, EveryKeyIsFoundWithinFifteenReads) {
  size_t most = 0;
  for (RecordNumber r = FirstIndexRecord; r <= LastIndexRecord; ++r) {
    cursor_ = IndexCursor();
    Search(KeyOf(r));
    ASSERT_TRUE(found_) << KeyOf(r);
    ASSERT_EQ(cursor_.CurrentRecord, r);
    most = std::max(most, files_->reads.size());
  }
  // The index has 20359 records: 14 probes can reach at most 2^14 - 1 = 16383 of them, 15 up to
  // 32767.
  EXPECT_EQ(most, 15U);
}

TEST_F(SearchTest, AbsentKeysEndWithinSeventeenReadsBesideTheirPlace) {
  size_t most = 0;
  for (RecordNumber r = FirstIndexRecord; r < LastIndexRecord; ++r) {
    cursor_ = IndexCursor();
    Search(KeyOf(r) + "A");  // between record r and r + 1
    ASSERT_FALSE(found_);
    // The bounds close in on r and r + 1, and their midpoint rounds to the even one: 18.5 to 18,
    // 19.5 to 20.
    ASSERT_TRUE(cursor_.CurrentRecord == r || cursor_.CurrentRecord == r + 1);
    most = std::max(most, files_->reads.size());
  }
  EXPECT_LE(most, 17U);
}

TEST_F(SearchTest, QueriesBeyondTheEndsStopOnTheEndRecords) {
  Search("A");
  EXPECT_FALSE(found_);
  EXPECT_EQ(cursor_.CurrentRecord, FirstIndexRecord);
  // From bounds 17 and 22 the midpoints 19.5, 18.5 and 17.5 round to 20, 18 and 18; the repeated
  // probe is what ends the search for an absent key.
  std::vector<RecordNumber> tail(files_->reads.end() - 4, files_->reads.end());
  EXPECT_EQ(tail, (std::vector<RecordNumber>{22, 20, 18, 18}));
  Search("Z");
  EXPECT_FALSE(found_);
  EXPECT_EQ(cursor_.CurrentRecord, LastIndexRecord);
  tail.assign(files_->reads.end() - 4, files_->reads.end());
  EXPECT_EQ(tail, (std::vector<RecordNumber>{20372, 20374, 20376, 20376}));
}

TEST_F(SearchTest, KeyAlreadyCurrentReadsNothing) {
  Search(KeyOf(500));
  Search(KeyOf(500));
  EXPECT_TRUE(files_->reads.empty());
  EXPECT_EQ(cursor_.CurrentRecord, 500);
  // Case counts: the lower-case form is another text.
  Search("k00000");
  EXPECT_FALSE(found_);
}

}  // namespace
}  // namespace qm
