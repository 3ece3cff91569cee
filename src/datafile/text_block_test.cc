/*
 * Checks text block decoding on literal bytes, then blank shrinking, appending, refused input and
 * random round trips. Short texts are padded to 64 characters when encoded, which is why they come
 * back with one trailing blank.
 */
#include "datafile/text_block.h"

#include <gtest/gtest.h>

#include <random>

#include "datafile/codec_error.h"

namespace qm {
namespace {

TEST(TextBlockTest, DecodesTheWorkedExample) {
  TextRecordBytes record{};
  const uint8_t start[] = {0xA3, 0xA6, 0x99, 0x40, 0xEC, 0xD2, 0xC3};
  std::copy(std::begin(start), std::end(start), record.begin());
  std::string text = DecodeTextBlock(record);
  EXPECT_EQ(text.substr(0, 7), "QSL via");
  // Character 57 comes from bit 0 of bytes 1 to 7 (1, 0, 1, 0, 0, 0, 1): 69, an E. The NULs of
  // bytes 8 to 56 lie between; NUL runs do not shrink.
  ASSERT_EQ(text.size(), 64U);
  EXPECT_EQ(text[56], 'E');
  EXPECT_EQ(text.substr(7, 49), std::string(49, '\0'));
}

TEST(TextBlockTest, ShrinksBlankRunsOnly) {
  EXPECT_EQ(DecodeTextBlock(EncodeTextBlock("QSL   via  bureau")), "QSL via bureau ");
  EXPECT_EQ(DecodeTextBlock(EncodeTextBlock(std::string(64, ' '))), " ");
  EXPECT_EQ(DecodeTextBlock(EncodeTextBlock("  lead")), " lead ");
  // The explicit length 7 keeps the NULs in the literal; 7 + 57 = 64 fills the block, so no
  // padding blank appears.
  std::string controls = std::string("A\t\tB\0\0C", 7) + std::string(57, 'x');
  EXPECT_EQ(DecodeTextBlock(EncodeTextBlock(controls)), controls);
}

TEST(TextBlockTest, AppendingKeepsWhatCameBeforeAndItsBlanks) {
  std::string text = "QSL  ";
  AppendTextBlock(EncodeTextBlock("  via   bureau"), text);
  // Two blanks from before and one from the shrunk block make three: runs do not merge across the
  // seam.
  EXPECT_EQ(text, "QSL   via bureau ");
}

TEST(TextBlockTest, EncodeRejectsWhatDoesNotFit) {
  EXPECT_THROW(EncodeTextBlock(std::string(65, 'A')), CodecError);
  EXPECT_THROW(EncodeTextBlock("\x80"), CodecError);
}

TEST(TextBlockTest, DecodeOfEncodeIsTheShrunkTextOverRandomTexts) {
  std::mt19937 random(56);
  // A quarter of the characters are forced to blank, so that runs turn up often.
  std::uniform_int_distribution<int> code(0, 127), blank(0, 3);
  for (int round = 0; round < 1000; ++round) {
    std::string text;
    for (int k = 0; k < 64; ++k)
      text.push_back(static_cast<char>(blank(random) == 0 ? ' ' : code(random)));
    // Both sides use the same shrinking code, so this tests the packing; the literal cases above
    // test the shrinking.
    EXPECT_EQ(DecodeTextBlock(EncodeTextBlock(text)), ShrinkBlankRuns(text));
  }
}

}  // namespace
}  // namespace qm
