#include "lookup/route_walk.h"

#include <gtest/gtest.h>

#include <set>

#include "datafile/query_file_system.h"
#include "support/every_kind_image.h"
#include "support/recording_file_system.h"

namespace qm {
namespace {

using Access = test::RecordingFileSystem::Access;

// An access is a pair of record length and record number; the length tells apart index, text and
// call records of the same file.
Access Index(RecordNumber record) { return {IndexRecordLength, record}; }
Access Text(int block) { return {TextRecordLength, TextBlockBase + block}; }
Access Cell(int cell) { return {CallRecordLength, CallCellBase + cell}; }

class RouteWalkTest : public ::testing::Test {
 protected:
  RouteWalkTest()
      : disk_(test::EveryKindImage().Bytes()),
        query_(disk_),
        files_(query_),
        walk_({files_, issue_}) {
    issue_.DataFilePath = "QM170.OVL";
    issue_.Bias = 32;
    for (int e = 1; e <= HeaderStringCount; ++e) issue_.Header[e] = "H" + std::to_string(e);
  }

  // Every route of `key`, each with the records its views read; the reads of the last, empty
  // step under the empty route. However many views the walks of one query open, the file is
  // opened once, and no part of it read twice.
  std::vector<std::pair<std::optional<Route>, std::vector<Access>>> WalkKey(
      const std::string& key) {
    EXPECT_TRUE(walk_.Search(key)) << key;
    std::vector<std::pair<std::optional<Route>, std::vector<Access>>> steps;
    for (;;) {
      files_.accesses.clear();
      std::optional<Route> route = walk_.Next();
      EXPECT_EQ(disk_.opens, 1) << "one open per query";
      std::set<RecordNumber> distinct(disk_.reads.begin(), disk_.reads.end());
      EXPECT_EQ(distinct.size(), disk_.reads.size()) << "a block read twice";
      steps.emplace_back(route, files_.accesses);
      if (!route) return steps;
    }
  }

  test::RecordingFileSystem disk_;
  QueryFileSystem query_;
  // What the walk's views read, above the file system that opens the file for them.
  test::ReadRecorder files_;
  IssueState issue_;
  RouteWalk walk_;
};

// Record 18 holds *A1; K1ABC and its three continuations follow on 26 to 29.
constexpr RecordNumber kK1abc = FirstIndexRecord + 8;

TEST_F(RouteWalkTest, YieldsEachEntryOfTheKeyResolvedWithOneReadPerStep) {
  auto steps = WalkKey("K1ABC");
  ASSERT_EQ(steps.size(), 5U);
  struct Expected {
    RouteKind kind;
    int issue;
    bool continues;
    std::string text;
    std::vector<Access> reads;
  } expected[] = {
      {RouteKind::kViaCell, 170, false, "W2XYZ       ", {Cell(170), Cell(256)}},
      {RouteKind::kViaText, 170, true, "W3ABC/P  ", {Index(kK1abc + 1), Cell(170)}},
      {RouteKind::kViaBlock,
       160,
       true,
       "QSL via bureau or direct ",
       {Index(kK1abc + 2), Cell(160), Text(1)}},
      {RouteKind::kNotVia, 160, true, "W9BAD       ", {Index(kK1abc + 3), Cell(160), Cell(257)}},
  };
  for (size_t k = 0; k < 4; ++k) {
    const Route& route = *steps[k].first;
    EXPECT_EQ(route.Record, kK1abc + static_cast<RecordNumber>(k));
    EXPECT_EQ(route.Kind, expected[k].kind) << k;
    EXPECT_EQ(route.Key, "K1ABC") << k;
    EXPECT_EQ(route.Issue, expected[k].issue) << k;
    EXPECT_EQ(route.Date, expected[k].issue == 170 ? "01 DEC 26" : "01 JAN 26") << k;
    EXPECT_EQ(route.ContinuesEntryBefore, expected[k].continues) << k;
    EXPECT_EQ(route.StoredText, expected[k].text) << k;
    EXPECT_EQ(route.Text, expected[k].text) << k;
    EXPECT_EQ(route.FollowUp, std::nullopt) << k;
    EXPECT_EQ(steps[k].second, expected[k].reads) << k;
  }
  // The walk ends on the next key's record, and a search for that key reads nothing.
  EXPECT_EQ(steps[4].second, std::vector<Access>{Index(kK1abc + 4)});
  files_.accesses.clear();
  EXPECT_TRUE(walk_.Search("K2H"));
  EXPECT_TRUE(files_.accesses.empty());
  EXPECT_EQ(walk_.Next()->Text, "Home Call");
}

TEST_F(RouteWalkTest, RewritesAndNamesTheReference) {
  auto steps = WalkKey("*W6REF");
  ASSERT_EQ(steps.size(), 2U);
  EXPECT_EQ(steps[0].first->StoredText, "QSL via W8MGR *K5REF -o more ");
  // The reference is taken from the middle of the text, and the blank before "-o" ends it.
  EXPECT_EQ(steps[0].first->FollowUp, "*K5REF");
  EXPECT_EQ(WalkKey("K4CB")[0].first->Text, "ABCDEF: HI or later CBA");
  EXPECT_EQ(WalkKey("K3P")[0].first->Text, "a Pirate named Zorb.  Sorry about that!");
}

TEST_F(RouteWalkTest, ATextFileEndsTheWalkWithItsNameAsStored) {
  auto steps = WalkKey("HELP");
  ASSERT_EQ(steps.size(), 2U);
  EXPECT_EQ(steps[0].first->Kind, RouteKind::kTextFile);
  EXPECT_EQ(steps[0].first->Text, "QMHELP.TXT  ");
  // The text-file route has already ended the walk, so the last step does not look at the next
  // record.
  EXPECT_TRUE(steps[1].second.empty());
}

TEST_F(RouteWalkTest, AnAbsentKeyYieldsNothing) {
  EXPECT_FALSE(walk_.Search("K1ABD"));
  files_.accesses.clear();
  EXPECT_EQ(walk_.Next(), std::nullopt);
  EXPECT_TRUE(files_.accesses.empty());
}

TEST_F(RouteWalkTest, StopsAfterTheFirstIndexRecord) {
  // *A1 on record 18 has a continuation on 19, but a walk does not go on from the first record.
  auto steps = WalkKey("*A1");
  ASSERT_EQ(steps.size(), 2U);
  EXPECT_EQ(steps[0].first->FollowUp, "*B1");
  EXPECT_TRUE(steps[1].second.empty());
}

}  // namespace
}  // namespace qm
