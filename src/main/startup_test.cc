/*
 * Checks how the command line is split and joined, and how start-up reads the data file. The
 * command line cases call the functions directly; the start-up case runs a whole session on memory
 * devices and compares the recorded file accesses with a computed list.
 */
#include <gtest/gtest.h>

#include "main/session.h"
#include "support/memory_devices.h"
#include "support/raw_image.h"
#include "support/recording_file_system.h"

namespace qm {
namespace {

// The inputs are already in upper case because PrepareCommandLine compares them as they stand and
// converts nothing.
TEST(CommandLineTest, PreparesModeAndQuery) {
  struct Case {
    const char* normalised;  // the command line after start-up's upper-casing
    const char* tail;
    const char* preset;
    const char* quit_word;
    const char* quit_hint;
  } cases[] = {
      {"", "", "", "", "Press enter"},
      {"K1ABC", "K1ABC", "", "", "Press enter"},
      {"K1ABC ", "K1ABC ", "", "", "Press enter"},
      {"@K1ABC", "", "K1ABC", "", "Press enter"},
      {"@", "", "", "", "Press enter"},
      {"/Q", "", "", "Q", "Q"},
      {"/Q ", "/Q ", "", "", "Press enter"},
      {"DL1ABC /NOPAGE EXTRA", "DL1ABC ", "", "", "Press enter"},
      {"SH/QSL/NOPAGE DL1ABC", "DL1ABC", "", "", "Press enter"},
      {"SH/QSL/NOPAGE", "SH/QSL", "", "", "Press enter"},
  };
  for (const Case& c : cases) {
    CommandLineState command = PrepareCommandLine(c.normalised);
    EXPECT_EQ(command.CommandTail, c.tail) << c.normalised;
    EXPECT_EQ(command.PresetQuery, c.preset) << c.normalised;
    EXPECT_EQ(command.QuitWord, c.quit_word) << c.normalised;
    EXPECT_EQ(command.QuitHint, c.quit_hint) << c.normalised;
  }
}

// A blank goes before every argument but the first, so the empty last argument leaves a trailing
// blank. The program name is skipped, which makes argc 1 an empty line.
TEST(CommandLineTest, ArgumentsJoinWithSingleBlanks) {
  const char* argv[] = {"qm170", "sh/qsl/nopage", "k1abc", ""};
  EXPECT_EQ(JoinArguments(4, argv), "sh/qsl/nopage k1abc ");
  EXPECT_EQ(JoinArguments(1, argv), "");
}

TEST(StartUpTest, OneOpenForTheDateAndTheHeader) {
  test::RecordingFileSystem files(test::RawImage().Bytes());
  MemoryOutput output;
  MemoryInput input("");
  Console console(output, input);
  Session session(console, files, "");
  ASSERT_TRUE(StartUp(session, "K1ABC"));
  // One open; the date cell, then the ten records of the header, each block they lie in read
  // once. The query that follows in a one-shot run reads through the same open.
  using Access = test::RecordingFileSystem::Access;
  std::vector<Access> expected;
  // Lists the blocks that cover a run of records, in reading order. The end offset is exclusive,
  // hence end - 1: a run that stops exactly on a block boundary does not add the next block.
  // Blocks are counted from 0 here but recorded from 1.
  auto add_blocks_of = [&](RecordNumber first, int length, int count) {
    constexpr auto size = static_cast<int64_t>(QueryFileSystem::BlockSize);
    int64_t begin = RecordOffset(first, length);
    int64_t end = RecordOffset(first + count, length);
    for (int64_t block = begin / size; block <= (end - 1) / size; ++block)
      expected.push_back({QueryFileSystem::BlockSize, static_cast<RecordNumber>(block + 1)});
  };
  add_blocks_of(CallCellBase + ServedIssue, CallRecordLength, 1);
  add_blocks_of(HeaderBlockBase + 1, TextRecordLength, HeaderBlockCount + 1);
  EXPECT_EQ(files.opens, 1);
  // Comparing whole vectors also checks the order and catches a block read twice within either
  // range.
  EXPECT_EQ(files.accesses, expected);
  // The search goes through the session's DataFile without an EndQuery before it, so the open
  // count must stay at 1.
  ASSERT_TRUE(session.Lookup.Search("ZZZZZZZZZZZZZZ"));
  EXPECT_EQ(files.opens, 1);
  EXPECT_EQ(session.Issue.Header[1], "H1");
  EXPECT_EQ(session.Issue.Header[18], "H18");
}

}  // namespace
}  // namespace qm
