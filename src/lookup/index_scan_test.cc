/*
 * Checks the index scan in two ways. A small hand-made image holds the cases where a record is
 * hidden, continued or unreadable, and each flag is compared record by record. A generated list of
 * full size then compares ForEachKey with a RouteWalk over the same data, so that the scan and the
 * lookup cannot drift apart unnoticed.
 */
#include "lookup/index_scan.h"

#include <gtest/gtest.h>

#include "datafile/memory_file_system.h"
#include "list/builder.h"
#include "list/generator.h"
#include "lookup/issue_load.h"
#include "lookup/route_walk.h"
#include "support/raw_image.h"

namespace qm {
namespace {

class IndexScanTest : public ::testing::Test {
 protected:
  IndexScanTest() { issue_.DataFilePath = "QM170.OVL"; }

  std::vector<ScannedRecord> Scan(const std::vector<uint8_t>& bytes, RecordNumber last) {
    files_.Add(issue_.DataFilePath, bytes);
    // Set by hand because LoadIssue is not called here; it has to match the bias given to
    // EncodeBlockRef.
    issue_.Bias = 32;
    std::vector<ScannedRecord> records;
    ScanIndex(
        {files_, issue_}, ScanDepth::kRoutes,
        [&](const ScannedRecord& record) {
          records.push_back(record);
          // Going on each time lets the range alone end the scan.
          return true;
        },
        FirstIndexRecord, last);
    return records;
  }

  MemoryFileSystem files_;
  IssueState issue_;
};

TEST_F(IndexScanTest, MeetsEveryRecordAndMarksWhatALookupDoesNotShow) {
  test::RawImage image;
  image.Entry("*A1=FIRST");    // 18: the first record, from which no walk goes on
  image.Entry("*A1:=HIDDEN");  // 19
  image.Entry("B1=ONE");       // 20
  image.Entry("B1:=TWO");      // 21
  image.Entry("HELP?" + EncodeBlockRef(259, 32));  // 22: a text file ends its key's walk
  image.Entry("HELP:=AFTER");                      // 23
  image.Entry("NOMARKER");                         // 24: no route marker
  image.Entry("NOMARKER=X");                       // 25
  image.cells[259] = "HELP.TXT";
  // Eight entries fill records 18 to 25; stopping there keeps the rest of the index out of the
  // result.
  std::vector<ScannedRecord> records = Scan(image.Bytes(), FirstIndexRecord + 7);
  ASSERT_EQ(records.size(), 8U);
  struct Expected {
    const char* key;
    bool first_of_key;
    bool continuation;
    // "B1:" is shown because the walk goes on from record 20, while the continuations after the
    // first record and after the text file are hidden. The record without a marker has an empty
    // key and no flag set.
    bool shown;
  } expected[] = {{"*A1", true, false, true},  {"*A1", false, true, false},
                  {"B1", true, false, true},   {"B1", false, true, true},
                  {"HELP", true, false, true}, {"HELP", false, true, false},
                  {"", false, false, false},   {"NOMARKER", true, false, true}};
  for (size_t k = 0; k < records.size(); ++k) {
    SCOPED_TRACE(k);
    const ScannedRecord& record = records[k];
    EXPECT_EQ(record.Record, FirstIndexRecord + static_cast<RecordNumber>(k));
    EXPECT_EQ(record.Key, expected[k].key);
    EXPECT_EQ(record.FirstOfKey, expected[k].first_of_key);
    EXPECT_EQ(record.Continuation, expected[k].continuation);
    EXPECT_EQ(record.Shown, expected[k].shown);
    // Holds for this image because its only fault is the missing marker. An entry whose block
    // reference cannot be read would have both an Entry and a Fault.
    EXPECT_EQ(record.Entry.has_value(), record.Fault.empty());
    EXPECT_EQ(record.Resolved.has_value(), record.Fault.empty());
  }
  EXPECT_FALSE(records[6].Entry);
  EXPECT_EQ(ReaderText(*records[3].Resolved), "TWO");
  EXPECT_EQ(records[4].Resolved->Meaning, RouteMeaning::kTextFile);
  EXPECT_EQ(ReaderText(*records[5].Resolved), "AFTER");  // resolved, though hidden
}

// On a full-size list, a scan of the whole index yields every key once, with the same routes in
// the same order as a walk over each key.
TEST_F(IndexScanTest, ForEachKeyAgreesWithTheWalkOnAFullSizeList) {
  tool::RouteList list = tool::ParseRouteList(tool::GenerateRouteList(1), "generated.routes");
  files_.Add(issue_.DataFilePath, tool::BuildDataFile(list));
  // Fills in the header and the bias that decoding needs, so it must come before the walk and the
  // scan.
  ASSERT_TRUE(ServesIssue(LoadIssue(files_, issue_)));
  RouteData data{files_, issue_};
  // One walk serves all the keys, so each search starts from where the previous key left the
  // cursor.
  RouteWalk walk(data);
  size_t keys = 0;
  size_t routes = 0;
  std::string key_before;
  ForEachKey(data, [&](const ScannedKey& key) {
    ++keys;
    // Strictly rising keys show both the index order and that no key is visited twice. The first
    // key has nothing before it to compare with.
    ASSERT_TRUE(keys == 1 || key_before < key.Key) << key.Key;
    key_before = key.Key;
    ASSERT_TRUE(walk.Search(key.Key)) << key.Key;
    for (const Route& scanned : key.Routes) {
      std::optional<Route> walked = walk.Next();
      // A failed ASSERT returns from the lambda only, so the scan still goes on to the next key.
      ASSERT_TRUE(walked) << key.Key;
      EXPECT_EQ(walked->Record, scanned.Record);
      EXPECT_EQ(walked->Text, scanned.Text);
      EXPECT_EQ(walked->Issue, scanned.Issue);
      EXPECT_EQ(walked->Date, scanned.Date);
      EXPECT_EQ(walked->Meaning, scanned.Meaning);
      EXPECT_EQ(walked->Call, scanned.Call);
      EXPECT_EQ(walked->FollowUp, scanned.FollowUp);
      EXPECT_EQ(walked->ContinuesEntryBefore, scanned.ContinuesEntryBefore);
      ++routes;
    }
    // The walk must be used up too, or the scan would have missed a route that a lookup shows.
    EXPECT_EQ(walk.Next(), std::nullopt) << key.Key;
  });
  // Keeps the test from passing on a nearly empty list.
  EXPECT_GT(keys, 10000U);
  // The first entry of a key is always shown, so each key brings at least one route.
  EXPECT_GE(routes, keys);
}

}  // namespace
}  // namespace qm
