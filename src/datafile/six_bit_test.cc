/*
 * Checks the six-bit codec in both directions against fixed bytes, limits and random texts. Two
 * worked examples pin the bit layout itself; the marker, issue and BlockRef tests build their
 * records from readable text with the encoder, so they depend on it as well as on the decoder.
 * BlockRef digits are taken from what follows the marker of a decoded record, so DecodeIndexRecord
 * runs before DecodeBlockRef there.
 */
#include "datafile/six_bit.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "datafile/codec_error.h"

namespace qm {
namespace {

// Bytes not given stay zero, so Bytes({63}) has 63 as its first value and 0 as the others. At most
// 13 values may be given, the length of a record.
IndexRecordBytes Bytes(std::initializer_list<int> values) {
  IndexRecordBytes record{};
  int k = 0;
  for (int v : values) record[k++] = static_cast<uint8_t>(v);
  return record;
}

// A record holding `text` (16 characters at bias 32) and issue 170.
IndexRecordBytes Record(std::string_view text) { return EncodeIndexRecord(text, 170, 32); }

TEST(IndexRecordTest, DecodesTheWorkedExample) {
  IndexEntry entry = DecodeIndexRecord(
      Bytes({0x6B, 0x11, 0xE1, 0xA2, 0x23, 0xDD, 0x37, 0x12, 0xF8, 0x39, 0x3A, 0x0F, 0xAA}), 32);
  EXPECT_EQ(entry.EntryText, "K1ABC=W2XYZ/QRP ");
  EXPECT_EQ(entry.EntryKind, RouteKind::kViaText);
  EXPECT_EQ(entry.MarkerPosition, 6);
  EXPECT_EQ(entry.EntryKey, "K1ABC");
  EXPECT_EQ(entry.EntryIssue, 170);
  EXPECT_EQ(entry.AfterMarker(), "W2XYZ/QRP ");
}

// Comparing with fixed bytes catches a layout mistake that encoder and decoder share, which a
// round trip would hide.
TEST(IndexRecordTest, EncodesTheWorkedExampleByteForByte) {
  EXPECT_EQ(EncodeIndexRecord("K1ABC=W2XYZ/QRP ", 170, 32),
            Bytes({0x6B, 0x11, 0xE1, 0xA2, 0x23, 0xDD, 0x37, 0x12, 0xF8, 0x39, 0x3A, 0x0F, 0xAA}));
}

// Positions count from 1, and 13 is the first taken from top bits: "@" there is value 64 - 32 =
// 32, carried by bit 7 of byte 3 alone.
TEST(IndexRecordTest, FindsTheFirstMarkerInCharacterOrder) {
  struct Case {
    const char* text;
    RouteKind kind;
    int position;
    const char* key;
  } cases[] = {
      // the marker at 3 wins over the one at 8
      {"AB<CDEF=GH      ", RouteKind::kViaCell, 3, "AB"},
      {"=K1ABC          ", RouteKind::kViaText, 1, ""},  // marker first: empty key
      // 13th character from the top bits
      {"ABCDEFGHIJKLM=XY", RouteKind::kViaText, 14, "ABCDEFGHIJKLM"},
      {"ABCDEFGHIJKLMNO=", RouteKind::kViaText, 16, "ABCDEFGHIJKLMNO"},
      {"ABCDEFGHIJKL@ZZZ", RouteKind::kNotVia, 13, "ABCDEFGHIJKL"},
      {"K1ABC?   ?>     ", RouteKind::kTextFile, 6, "K1ABC"},
  };
  for (const Case& c : cases) {
    IndexEntry entry = DecodeIndexRecord(Record(c.text), 32);
    EXPECT_EQ(entry.EntryText, c.text);
    EXPECT_EQ(entry.EntryKind, c.kind) << c.text;
    EXPECT_EQ(entry.MarkerPosition, c.position) << c.text;
    EXPECT_EQ(entry.EntryKey, c.key) << c.text;
  }
}

// Read as a signed byte, 255 would come back as -1.
TEST(IndexRecordTest, IssueByteIsUnsigned) {
  EXPECT_EQ(DecodeIndexRecord(EncodeIndexRecord("A=              ", 0, 32), 32).EntryIssue, 0);
  EXPECT_EQ(DecodeIndexRecord(EncodeIndexRecord("A=              ", 255, 32), 32).EntryIssue, 255);
}

TEST(IndexRecordTest, FatalCases) {
  // No marker at all.
  EXPECT_THROW(DecodeIndexRecord(Record("K1ABC W2XYZ     "), 32), CodecError);
  // A bias that pushes a code past 255.
  EXPECT_THROW(DecodeIndexRecord(Bytes({63}), 200), CodecError);
  // A negative bias that pushes a code below 0.
  EXPECT_THROW(DecodeIndexRecord(Bytes({0}), -1), CodecError);
  // A bias that is no number a character code can come from.
  for (CharBias bias :
       {std::numeric_limits<CharBias>::infinity(), -std::numeric_limits<CharBias>::infinity(),
        std::numeric_limits<CharBias>::quiet_NaN(), CharBias{3e9F}}) {
    // Each of these takes the rounding path, where the range test is written so that a NaN fails
    // it too.
    EXPECT_THROW(DecodeIndexRecord(Bytes({0}), bias), CodecError) << bias;
  }
}

TEST(IndexRecordTest, RoundsCodesHalfToEven) {
  // Six-bit value 28 plus 32.5 is 60.5, which rounds to 60: "<".
  IndexRecordBytes record{};
  record[0] = 28;
  // A fractional bias keeps Unpack off its direct path. Rounding halves up would give 61 instead,
  // "=" and another route kind.
  IndexEntry entry = DecodeIndexRecord(record, 32.5F);
  EXPECT_EQ(entry.EntryKind, RouteKind::kViaCell);
  EXPECT_EQ(entry.EntryText[1], ' ');  // 0 + 32.5 rounds to 32
}

TEST(BlockRefTest, DecodesDigitsMostSignificantFirst) {
  IndexEntry entry = DecodeIndexRecord(Record("K1ABC> 32       "), 32);
  EXPECT_EQ(entry.EntryKind, RouteKind::kViaBlock);
  EXPECT_EQ(DecodeBlockRef(entry.AfterMarker(), 32), 1234);
  struct Case {
    int d1, d2, d3, n;
  } cases[] = {{7, 63, 63, 32767}, {8, 0, 0, 0}, {63, 63, 63, 0}, {0, 0, 1, 1}};
  // The digits are written by hand because EncodeBlockRef refuses the values over 32767: 8, 0, 0
  // is 32768 and must read as 0.
  for (const Case& c : cases) {
    std::string text = "K<";
    for (int d : {c.d1, c.d2, c.d3}) text.push_back(static_cast<char>(d + 32));
    // The encoder takes exactly 16 characters, so the text is filled up with blanks.
    text.resize(16, ' ');
    EXPECT_EQ(DecodeBlockRef(DecodeIndexRecord(Record(text), 32).AfterMarker(), 32), c.n) << text;
  }
}

TEST(BlockRefTest, MarkerTooLateIsFatal) {
  // Markers at 14, 15 and 16 leave two, one and no characters. The record itself still decodes;
  // only reading the BlockRef throws.
  for (const char* text : {"ABCDEFGHIJKLM<  ", "ABCDEFGHIJKLMN> ", "ABCDEFGHIJKLMNO?"}) {
    IndexEntry entry = DecodeIndexRecord(Record(text), 32);
    EXPECT_THROW(DecodeBlockRef(entry.AfterMarker(), 32), CodecError) << text;
  }
}

TEST(BlockRefTest, EncodeRoundTrips) {
  // The values sit on either side of each digit's carry: 4095 is digits 0, 63, 63 and 4096 is 1,
  // 0, 0.
  for (int n : {0, 1, 63, 64, 1234, 4095, 4096, 32767}) {
    std::string text = "K1ABC>" + EncodeBlockRef(n, 32);
    text.resize(16, ' ');
    EXPECT_EQ(DecodeBlockRef(DecodeIndexRecord(Record(text), 32).AfterMarker(), 32), n);
  }
  EXPECT_THROW(EncodeBlockRef(32768, 32), CodecError);
}

// The last three characters come from top bits: 23 6F EC give 0 + 1 * 4 + 3 * 16 = 52, code 84,
// "T".
TEST(CallCellTest, DecodesAndEncodesTheWorkedExample) {
  CallRecordBytes cell = {0x23, 0x6F, 0xEC, 0x35, 0xAD, 0xEE, 0x10, 0x51, 0xCE};
  EXPECT_EQ(DecodeCallCell(cell, 32), "COLUMN01.TXT");
  EXPECT_EQ(EncodeCallCell("COLUMN01.TXT", 32), cell);
}

TEST(SixBitTest, EncodeRejectsCharactersOutsideTheAlphabet) {
  // "l" is code 108, and 108 - 32 = 76 is over 63.
  EXPECT_THROW(EncodeCallCell("lowercase   ", 32), CodecError);
  EXPECT_THROW(EncodeIndexRecord("SHORT", 170, 32), CodecError);
  EXPECT_THROW(EncodeIndexRecord("A=              ", 256, 32), CodecError);
}

TEST(SixBitTest, DecodeOfEncodeIsIdentityOverRandomTexts) {
  // The fixed seed repeats the same texts on every run, so a failure can be reproduced.
  std::mt19937 random(170);
  for (int bias : {0, 32, 64, 192}) {
    std::uniform_int_distribution<int> value(0, 63);
    for (int round = 0; round < 500; ++round) {
      std::string cell, text;
      for (int k = 0; k < 12; ++k) cell.push_back(static_cast<char>(value(random) + bias));
      EXPECT_EQ(DecodeCallCell(EncodeCallCell(cell, bias), static_cast<float>(bias)), cell);
      for (int k = 0; k < 16; ++k) text.push_back(static_cast<char>(value(random) + bias));
      int issue = round % 256;
      // Only records with a marker decode; place one where the text has none.
      if (text.find_first_of(RouteKindMarkers) == std::string::npos) {
        // "=" is code 61, below the alphabet of biases 64 and 192, so it cannot be encoded there.
        // At 192 no marker can occur, and only the cell is checked.
        if (bias > 60) continue;
        text[15] = '=';
      }
      IndexEntry entry =
          DecodeIndexRecord(EncodeIndexRecord(text, issue, bias), static_cast<float>(bias));
      EXPECT_EQ(entry.EntryText, text);
      EXPECT_EQ(entry.EntryIssue, issue);
      EXPECT_EQ(entry.EntryKey, text.substr(0, text.find_first_of(RouteKindMarkers)));
    }
  }
}

}  // namespace
}  // namespace qm
