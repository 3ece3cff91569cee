/*
 * Tests the data file check by damage: a route list is built into a file in memory, its bytes are
 * altered, and the messages of the check are compared with those expected. CheckBytes runs the
 * check, while PutRecord, PutHeader and SwapRecords alter the bytes in place at fixed records. The
 * expected messages quote record numbers, so they hold only for the layout that kList produces.
 */
#include "list/check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "datafile/memory_file_system.h"
#include "datafile/six_bit.h"
#include "datafile/text_block.h"
#include "list/builder.h"
#include "support/check_problems.h"

namespace qm::tool {
namespace {

const std::string kPath = "QM170.OVL";

// Records 18 (start), 19 to 20368 (its continuations), these keys from 20369, the end entries.
const std::string kList =
    "date 170 = 15 DEC 26\n"
    "date 160 = 01 JAN 26\n"
    "HELP file HELP.TXT\n"
    "K1ABC via W2XYZ\n"
    "K1ABC issue 160 via a text block of the older issue\n"
    "K1ABD not W9BAD\n"
    "K2AAA via 01234567890\n"
    "W1AW via W2XYZ\n";
// Counted back from the end, where the keys stand: with LastIndexRecord 20376, kHelp is 20369 and
// kW1aw is 20374. K1ABC takes two records, 20370 and its continuation 20371, so kK1abd is 20372. A
// key added to kList or taken from it shifts these.
constexpr RecordNumber kHelp = LastIndexRecord - 7;
constexpr RecordNumber kK1abc = LastIndexRecord - 6;
constexpr RecordNumber kK1abd = LastIndexRecord - 4;
constexpr RecordNumber kW1aw = LastIndexRecord - 2;

std::vector<std::string> CheckBytes(const std::vector<uint8_t>& bytes) {
  MemoryFileSystem files;
  files.Add(kPath, bytes);
  return CheckDataFile(files, kPath);
}

// Overwrites one index record. The text is padded with blanks to 16 characters, and a longer one
// is cut. It is encoded with bias 32, so the cases depend on the file being read with that bias.
void PutRecord(std::vector<uint8_t>& bytes, RecordNumber record, const std::string& text,
               int issue = 170) {
  std::string padded = text;
  padded.resize(16, ' ');
  IndexRecordBytes encoded = EncodeIndexRecord(padded, issue, 32);
  std::copy(encoded.begin(), encoded.end(),
            bytes.begin() + RecordOffset(record, IndexRecordLength));
}

// Builds the header afresh from DefaultHeader and replaces its blocks, so one string differs from
// the default; a second call on the same bytes undoes the first.
void PutHeader(std::vector<uint8_t>& bytes, int element, const std::string& value) {
  HeaderStrings header = DefaultHeader();
  header[element] = value;
  std::vector<TextRecordBytes> blocks = EncodeHeaderBlocks(header);
  for (int k = 0; k < HeaderBlockCount; ++k) {
    std::copy(blocks[k].begin(), blocks[k].end(),
              bytes.begin() + RecordOffset(HeaderBlockBase + 1 + k, TextRecordLength));
  }
}

// Exchanges two whole records, issue included. They must be different records, because swap_ranges
// needs ranges that do not overlap.
void SwapRecords(std::vector<uint8_t>& bytes, RecordNumber a, RecordNumber b) {
  std::swap_ranges(bytes.begin() + RecordOffset(a, IndexRecordLength),
                   bytes.begin() + RecordOffset(a + 1, IndexRecordLength),
                   bytes.begin() + RecordOffset(b, IndexRecordLength));
}

TEST(CheckTest, BuiltFileIsSound) {
  EXPECT_EQ(CheckBytes(BuildDataFile(ParseRouteList(kList, "test"))), std::vector<std::string>{});
}

TEST(CheckTest, ReportsEachFault) {
  // The damage alters a copy of the built file in place; the problem is a piece of one message and
  // need not be the whole.
  struct Case {
    std::string fault;
    std::function<void(std::vector<uint8_t>&)> damage;
    std::string problem;
  };
  // Some damage stands here twice because it draws two messages: swapping K1ABD and W1AW leaves
  // K2AAA both out of order and not found. Of the short files, 1000 bytes end within the index and
  // 265000 end 112 bytes past it. The DateCell case cuts the file just before cell 170, so cell
  // 160 stays. The incomplete BlockRef has its marker at position 14 of 16, which leaves two
  // places for three digits.
  const Case cases[] = {
      {"check copy", [](auto& b) { PutHeader(b, 17, "171"); },
       "header 2, the issue \"170\", differs from its check copy, header 17 \"171\""},
      {"foreign issue", [](auto& b) { PutHeader(b, 2, "171"); },
       "header 2 names issue \"171\"; qm170 serves issue 170"},
      {"bias too high", [](auto& b) { PutHeader(b, 15, "193"); },
       "CharBias \"193\" lies outside 0 to 192"},
      {"bias not whole", [](auto& b) { PutHeader(b, 15, "32.25"); },
       "CharBias \"32.25\" is not whole"},
      {"no marker", [](auto& b) { PutRecord(b, kK1abd, "K1ABDW9BAD"); },
       "index record 20372 has no route marker"},
      {"incomplete BlockRef", [](auto& b) { PutRecord(b, kK1abd, "K1ABDXXXXXXXX<  "); },
       "index record 20372 (\"K1ABDXXXXXXXX\"): the BlockRef is incomplete: the marker stands at "
       "position 14"},
      {"BlockRef over 32767", [](auto& b) { PutRecord(b, kK1abd, "K1ABD@(  "); },
       "index record 20372 (\"K1ABD\"): the BlockRef exceeds 32767 and reads as 0"},
      {"BlockRef 0", [](auto& b) { PutRecord(b, kK1abd, "K1ABD>   "); },
       "(\"K1ABD\"): BlockRef 0 names the last header block"},
      {"block into cells",
       [](auto& b) { PutRecord(b, kK1abd, "K1ABD>" + EncodeBlockRef(1627, 32)); },
       "(\"K1ABD\"): text block 1627 runs into the cells"},
      {"cell beyond file",
       [](auto& b) { PutRecord(b, kK1abd, "K1ABD@" + EncodeBlockRef(20000, 32)); },
       "(\"K1ABD\"): call cell 20000 lies beyond the end of the file"},
      {"cell on a DateCell",
       [](auto& b) { PutRecord(b, kK1abd, "K1ABD@" + EncodeBlockRef(160, 32)); },
       "(\"K1ABD\"): call cell 160 is also the DateCell of issue 160"},
      {"DateCell beyond file", [](auto& b) { b.resize(RecordOffset(CallCellBase + 170, 9)); },
       "the DateCell of issue 170 lies beyond the end of the file"},
      {"order", [](auto& b) { SwapRecords(b, kK1abd, kW1aw); },
       "index record 20373 (\"K2AAA\"): out of order: it sorts before \"W1AW\" on record 20372"},
      {"search", [](auto& b) { SwapRecords(b, kK1abd, kW1aw); },
       "(\"K2AAA\"): the search does not find the key"},
      {"orphan continuation", [](auto& b) { PutRecord(b, kK1abd, "K1ABC/:=X"); },
       "index record 20372 (\"K1ABC/:\"): continuation entry does not follow its key \"K1ABC/\""},
      {"double plain key", [](auto& b) { PutRecord(b, kK1abc + 1, "K1ABC=X"); },
       "index record 20371 (\"K1ABC\"): the key stands on record 20370 too"},
      {"text file first",
       [](auto& b) { PutRecord(b, FirstIndexRecord, " ?" + EncodeBlockRef(256, 32)); },
       "index record 18 (\" \"): a text-file entry on the first index record: a browse step held "
       "there never ends"},
      {"empty key last", [](auto& b) { PutRecord(b, LastIndexRecord, "=END"); },
       "index record 20376 (\"\"): the key is empty, and no query reaches it"},
      {"empty key last", [](auto& b) { PutRecord(b, LastIndexRecord, "=END"); },
       "an empty key on the last index record: a browse step held there never ends"},
      {"dangling reference", [](auto& b) { PutRecord(b, kW1aw, "W1AW=*NOENTRY"); },
       "index record 20374 (\"W1AW\"): the route names the reference \"*NOENTRY\", which is no "
       "key of the file; qm170 shows \"NOENTRY\" as a call that manages the station"},
      {"short file", [](auto& b) { b.resize(1000); },
       "the file ends at byte 1000, inside the index, which ends at byte 264887"},
      {"short file", [](auto& b) { b.resize(265000); },
       "the file ends at byte 265000, inside the header blocks"},
  };
  const std::vector<uint8_t> sound = BuildDataFile(ParseRouteList(kList, "test"));
  for (const Case& c : cases) {
    // A fresh copy for each case, so that damage does not add up.
    std::vector<uint8_t> bytes = sound;
    c.damage(bytes);
    std::vector<std::string> problems = CheckBytes(bytes);
    // One match among the messages is enough, since damage may draw others too: "K1ABC/:" behind
    // "K1ABC:" is also out of order, as "/" sorts before ":".
    EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                            [&c](const std::string& p) { return p.find(c.problem) != p.npos; }))
        << c.fault << ": " << testing::PrintToString(problems);
  }
}

TEST(CheckTest, ReportsEveryProblemNotOnlyTheFirst) {
  std::vector<uint8_t> bytes = BuildDataFile(ParseRouteList(kList, "test"));
  // Both alterations keep the key and its place, so the order and search checks stay silent and
  // just the two references are at fault.
  PutRecord(bytes, kHelp, "HELP?" + EncodeBlockRef(0, 32));
  PutRecord(bytes, kW1aw, "W1AW<" + EncodeBlockRef(170, 32));
  std::vector<std::string> problems = CheckBytes(bytes);
  // An ASSERT, since the lines below index the vector. Both messages come from one pass in record
  // order, so 20369 precedes 20374.
  ASSERT_EQ(problems.size(), 2U) << testing::PrintToString(problems);
  EXPECT_NE(problems[0].find("(\"HELP\"): BlockRef 0 names no cell"), std::string::npos);
  EXPECT_NE(problems[1].find("(\"W1AW\"): call cell 170 is also the DateCell of issue 170"),
            std::string::npos);
}

}  // namespace
}  // namespace qm::tool
