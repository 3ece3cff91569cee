/*
 * Tests the header path from encoded blocks to loaded strings, bias and faults. The helpers build
 * a data file image in memory and run LoadHeader on it for issue 170: LoadFrom takes raw block
 * texts, so it can hold malformed headers, while LoadWith goes through the encoder and so takes
 * only strings that it accepts. Two tests call the codec directly to see its exceptions.
 */
#include <gtest/gtest.h>

#include "datafile/codec_error.h"
#include "datafile/header_load.h"
#include "datafile/memory_file_system.h"
#include "datafile/text_block.h"
#include "datafile/writer.h"

namespace qm {
namespace {

const std::string kPath = "QM170.OVL";

// The header of a file whose TextView records 4732 onward hold `blocks` (64 characters each,
// shorter ones padded with blanks), as the loader reads it.
LoadedHeader LoadFrom(const std::vector<std::string>& blocks) {
  DataFileImage image;
  for (size_t k = 0; k < blocks.size(); ++k) {
    // Block 0 of the argument becomes record 4732, and a tenth block becomes 4741, the last record
    // the loader reads.
    image.PutTextRecord(HeaderBlockBase + 1 + static_cast<RecordNumber>(k),
                        EncodeTextBlock(blocks[k]));
  }
  MemoryFileSystem files;
  files.Add(kPath, image.bytes());
  return LoadHeader(files, kPath, 170);
}

// The count is passed explicitly because a string built from a plain literal would stop at its
// first NUL.
std::string Nuls(int n) { return std::string(static_cast<size_t>(n), '\0'); }

TEST(HeaderTest, RoundTripsThroughTheEncoder) {
  HeaderStrings strings;
  for (int e = 1; e <= HeaderStringCount; ++e) strings[e] = "Element " + std::to_string(e);
  strings[2] = strings[17] = "170";
  // An empty element puts two NULs side by side in the text, which must still count as two
  // separators.
  strings[16] = "";
  DataFileImage image;
  std::vector<TextRecordBytes> blocks = EncodeHeaderBlocks(strings);
  ASSERT_EQ(blocks.size(), static_cast<size_t>(HeaderBlockCount));
  for (int k = 0; k < HeaderBlockCount; ++k)
    image.PutTextRecord(HeaderBlockBase + 1 + k, blocks[k]);
  MemoryFileSystem files;
  files.Add(kPath, image.bytes());
  EXPECT_EQ(LoadHeader(files, kPath, 170).Strings, strings);
}

TEST(HeaderTest, EighteenthNulMayLieInTheTenthRecord) {
  std::vector<std::string> blocks(9, std::string(64, 'x'));
  // Nine full blocks and "last" make element 1 580 characters long. The first NUL here ends it,
  // and the other 17 end elements 2 to 18, all empty.
  blocks.push_back("last" + Nuls(18));
  HeaderStrings strings = LoadFrom(blocks).Strings;
  EXPECT_EQ(strings[1].size(), 9U * 64 + 4);
  EXPECT_EQ(strings[2], "");
  EXPECT_EQ(strings[18], "");
}

TEST(HeaderTest, SeventeenNulsAreACodecError) {
  std::vector<TextRecordBytes> records(10, EncodeTextBlock(std::string(64, 'x')));
  // Seventeen NULs end elements 1 to 17, and the other nine records hold none, so the search for
  // the end of element 18 runs off the text.
  records[0] = EncodeTextBlock("A" + Nuls(17));
  EXPECT_THROW(DecodeHeaderBlocks(records), CodecError);
}

TEST(HeaderTest, ZeroBytesGiveEmptyElements) {
  MemoryFileSystem files;  // no file at all: every record reads as zeros
  HeaderStrings strings = LoadHeader(files, kPath, 170).Strings;
  for (int e = 1; e <= HeaderStringCount; ++e) EXPECT_EQ(strings[e], "") << e;
}

TEST(HeaderTest, BlanksMeetingAtABlockBoundaryStay) {
  // The first block ends in a blank and the second begins with one. Each block alone has a single
  // blank, so neither shrinks, and the joined element keeps both: 63 + 2 + 1 = 66 characters.
  std::string first = std::string(63, 'a') + " ";
  HeaderStrings strings = LoadFrom({first, " b" + Nuls(18)}).Strings;
  EXPECT_EQ(strings[1], std::string(63, 'a') + "  b");
}

// Loads the header of a file whose header blocks hold `strings`, for issue 170.
LoadedHeader LoadWith(const HeaderStrings& strings) {
  DataFileImage image;
  // The encoder writes all eighteen NULs, so a header made here is never kUnreadable; that fault
  // needs LoadFrom.
  std::vector<TextRecordBytes> blocks = EncodeHeaderBlocks(strings);
  for (int k = 0; k < HeaderBlockCount; ++k)
    image.PutTextRecord(HeaderBlockBase + 1 + k, blocks[k]);
  MemoryFileSystem files;
  files.Add(kPath, image.bytes());
  return LoadHeader(files, kPath, 170);
}

TEST(HeaderTest, LoaderNamesEachFaultOfTheHeader) {
  using enum HeaderFault;
  struct Case {
    std::string issue, check_copy, bias;
    HeaderFaults faults;
    CharBias loaded_bias;
  } cases[] = {
      {"170", "170", "32", {}, 32},
      {"170", "171", "32", {kIssueCopyDiffers}, 32},
      {"171", "171", "32", {kOtherIssue}, 32},
      {"171", "170", "32", {kIssueCopyDiffers, kOtherIssue}, 32},
      {" 170", " 170", "32", {kOtherIssue}, 32},  // compared as text, not as a number
      {"170", "170", "0", {}, 0},
      {"170", "170", "192", {}, 192},
      {"170", "170", "", {}, 0},  // no number reads as 0
      {"170", "170", "193", {kBiasOutOfRange}, 193},
      {"170", "170", "-1", {kBiasOutOfRange}, -1},
      {"170", "170", "32.5", {kBiasNotWhole}, 32.5},
      {"170", "170", "-0.5", {kBiasOutOfRange, kBiasNotWhole}, -0.5},
      // Far out of range, the bias is held where no code can overflow the conversion.
      {"170", "170", "1E9", {kBiasOutOfRange}, 1024},
      {"170", "170", "-1E9", {kBiasOutOfRange}, -1024},
      {"171", "170", "193", {kIssueCopyDiffers, kOtherIssue, kBiasOutOfRange}, 193},
  };
  // A row sets just the issue, its check copy and the bias, so a fault can come from those three
  // alone.
  for (const Case& c : cases) {
    HeaderStrings strings;
    strings[1] = "Title";
    strings[2] = c.issue;
    strings[17] = c.check_copy;
    strings[15] = c.bias;
    LoadedHeader header = LoadWith(strings);
    SCOPED_TRACE(c.issue + "/" + c.check_copy + " bias " + c.bias);
    EXPECT_EQ(header.Faults, c.faults);
    // Exact comparison holds because the expected biases, 32.5 and -0.5 included, have exact float
    // values.
    EXPECT_EQ(header.Bias, c.loaded_bias);
    // Faults do not alter the strings: they come back as encoded, even when the issue or bias is
    // wrong.
    EXPECT_EQ(header.Strings, strings);
    // qm170 refuses only a header that does not name the issue in both copies.
    bool names_issue = !c.faults.contains(kIssueCopyDiffers) && !c.faults.contains(kOtherIssue);
    EXPECT_EQ(ServesIssue(header.Faults), names_issue);
  }
}

TEST(HeaderTest, LoaderFindsAHeaderWithoutItsNulsUnreadable) {
  std::vector<std::string> blocks(10, std::string(64, 'x'));
  // The block begins with the right issue number, but one NUL too few means that no element is
  // looked at.
  blocks[0] = "170" + Nuls(17);
  LoadedHeader header = LoadFrom(blocks);
  EXPECT_EQ(header.Faults, HeaderFaults{HeaderFault::kUnreadable});
  EXPECT_FALSE(ServesIssue(header.Faults));
}

TEST(HeaderTest, EncoderRefusesWhatWouldNotLoadBack) {
  HeaderStrings strings;
  // Elements 1 and 2 are empty, so both blanks fall inside the first block, where they would
  // shrink to one.
  strings[3] = "two  blanks";
  EXPECT_THROW(EncodeHeaderBlocks(strings), CodecError);
  // 600 characters and 18 NULs make 618, over the 576 that nine blocks hold.
  strings[3] = std::string(600, 'x');
  EXPECT_THROW(EncodeHeaderBlocks(strings), CodecError);
  // The length 4 keeps the NUL in the string; without it the constructor would stop at "nul" and
  // nothing would be refused.
  strings[3] = std::string("nul\0", 4);
  EXPECT_THROW(EncodeHeaderBlocks(strings), CodecError);
}

}  // namespace
}  // namespace qm
