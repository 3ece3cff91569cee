#include <gtest/gtest.h>

#include "base/fatal_error.h"
#include "datafile/header_load.h"
#include "datafile/text_block.h"
#include "datafile/writer.h"

namespace qm {
namespace {

const std::string kPath = "QM170.OVL";

// Loads the header of a file whose TextView records 4732 onward hold `blocks` (64 characters
// each, shorter ones padded with blanks).
HeaderStrings LoadFrom(const std::vector<std::string>& blocks) {
  DataFileImage image;
  for (size_t k = 0; k < blocks.size(); ++k) {
    image.PutTextRecord(HeaderBlockBase + 1 + static_cast<RecordNumber>(k),
                        EncodeTextBlock(blocks[k]));
  }
  MemoryFileSystem files;
  files.Add(kPath, image.bytes());
  TextView view(files, kPath);
  return LoadHeaderStrings(view);
}

std::string Nuls(int n) { return std::string(static_cast<size_t>(n), '\0'); }

TEST(HeaderTest, RoundTripsThroughTheEncoder) {
  HeaderStrings strings;
  for (int e = 1; e <= HeaderStringCount; ++e) strings[e] = "Element " + std::to_string(e);
  strings[2] = strings[17] = "170";
  strings[16] = "";
  DataFileImage image;
  std::vector<TextRecordBytes> blocks = EncodeHeaderBlocks(strings);
  ASSERT_EQ(blocks.size(), static_cast<size_t>(HeaderBlockCount));
  for (int k = 0; k < HeaderBlockCount; ++k)
    image.PutTextRecord(HeaderBlockBase + 1 + k, blocks[k]);
  MemoryFileSystem files;
  files.Add(kPath, image.bytes());
  TextView view(files, kPath);
  EXPECT_EQ(LoadHeaderStrings(view), strings);
}

TEST(HeaderTest, EighteenthNulMayLieInTheTenthRecord) {
  std::vector<std::string> blocks(9, std::string(64, 'x'));
  blocks.push_back("last" + Nuls(18));
  HeaderStrings strings = LoadFrom(blocks);
  EXPECT_EQ(strings[1].size(), 9U * 64 + 4);
  EXPECT_EQ(strings[2], "");
  EXPECT_EQ(strings[18], "");
}

TEST(HeaderTest, SeventeenNulsAreFatal) {
  std::vector<std::string> blocks(10, std::string(64, 'x'));
  blocks[0] = "A" + Nuls(17);
  EXPECT_THROW(LoadFrom(blocks), FatalError);
}

TEST(HeaderTest, ZeroBytesGiveEmptyElements) {
  MemoryFileSystem files;  // no file at all: every record reads as zeros
  TextView view(files, kPath);
  HeaderStrings strings = LoadHeaderStrings(view);
  for (int e = 1; e <= HeaderStringCount; ++e) EXPECT_EQ(strings[e], "") << e;
}

TEST(HeaderTest, BlanksMeetingAtABlockBoundaryStay) {
  std::string first = std::string(63, 'a') + " ";
  HeaderStrings strings = LoadFrom({first, " b" + Nuls(18)});
  EXPECT_EQ(strings[1], std::string(63, 'a') + "  b");
}

TEST(HeaderTest, EncoderRefusesWhatWouldNotLoadBack) {
  HeaderStrings strings;
  strings[3] = "two  blanks";
  EXPECT_THROW(EncodeHeaderBlocks(strings), FatalError);
  strings[3] = std::string(600, 'x');
  EXPECT_THROW(EncodeHeaderBlocks(strings), FatalError);
  strings[3] = std::string("nul\0", 4);
  EXPECT_THROW(EncodeHeaderBlocks(strings), FatalError);
}

}  // namespace
}  // namespace qm
