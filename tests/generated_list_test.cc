// The index search on a realistic full-size list, built by qmtool from its generator.
#include <gtest/gtest.h>

#include "datafile/record_view.h"
#include "list/builder.h"
#include "list/generator.h"
#include "lookup/search.h"
#include "support/recording_file_system.h"

namespace qm::test {
namespace {

TEST(GeneratedListTest, EveryKeyIsFoundWithinFifteenReadsAndNeighboursAreAbsentWithin17) {
  tool::RouteList list = tool::ParseRouteList(tool::GenerateRouteList(1), "generated.routes");
  RecordingFileSystem files(tool::BuildDataFile(list));
  IssueState issue;
  issue.DataFilePath = "QM170.OVL";
  issue.Bias = 32;
  RouteData data{files, issue};
  std::vector<std::string> keys;
  {
    IndexView view(files, issue.DataFilePath);
    for (RecordNumber r = FirstIndexRecord; r <= LastIndexRecord; ++r) {
      keys.push_back(DecodeIndexRecord(view.Read(r), issue.Bias).EntryKey);
    }
  }
  size_t most_present = 0, most_absent = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    IndexCursor cursor;
    files.reads.clear();
    ASSERT_TRUE(SearchIndex(data, keys[i], cursor)) << keys[i];
    // A key's further entries all carry "KEY:", so only a plain key names one record.
    if (!keys[i].ends_with(':')) {
      ASSERT_EQ(cursor.CurrentRecord, FirstIndexRecord + static_cast<RecordNumber>(i)) << keys[i];
    }
    most_present = std::max(most_present, files.reads.size());
    // A key just above this one (a blank is the smallest character) is absent.
    cursor = IndexCursor();
    files.reads.clear();
    ASSERT_FALSE(SearchIndex(data, keys[i] + " ", cursor)) << keys[i];
    most_absent = std::max(most_absent, files.reads.size());
  }
  EXPECT_LE(most_present, 15U);
  EXPECT_LE(most_absent, 17U);
}

}  // namespace
}  // namespace qm::test
