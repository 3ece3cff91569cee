#include "datafile/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/text.h"
#include "datafile/memory_file_system.h"
#include "support/child_process.h"
#include "support/temp_directory.h"

namespace qm {
namespace {

std::vector<std::string> Lines(const std::string& bytes) {
  MemoryFileSystem files;
  files.Add("f", bytes);
  TextFileReader reader(files.Open("f", MissingFile::kFatal));
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
  return lines;
}

TEST(TextFileReaderTest, ReadsLinesAsTheListsWriteThem) {
  using Lines_ = std::vector<std::string>;
  struct Case {
    std::string bytes;
    Lines_ lines;
  } cases[] = {
      {"", {}},
      {"one\r\ntwo\r\n", {"one", "two"}},  // no extra line after the last line end
      {"one\r\ntwo", {"one", "two"}},      // a last line without a line end
      {"\r\n\r\n", {"", ""}},
      {"a\rb", {"a", "b"}},                    // CR alone ends a line
      {"a\nb\nc", {"a\nb\nc"}},                // LF alone does not
      {"a\n\rb\rc", {"a\n\rb", "c"}},          // nor a CR right after such a LF
      {std::string("a\0b\r\n\0", 6), {"ab"}},  // NULs are dropped
      {"a\r\nb\x1a\r\nc\r\n", {"a", "b"}},     // end-of-file mark ends the text
      {"\x1a"
       "abc",
       {}},
      {"x\r\r\ny", {"x", "", "y"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.bytes), c.lines) << c.bytes;
}

TEST(TextFileReaderTest, ReadsAcrossItsBuffer) {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  std::vector<std::string> lines = Lines(bytes);
  ASSERT_EQ(lines.size(), 3000U);
  EXPECT_EQ(lines[2999], "line 2999");
}

TEST(TextFileReaderTest, LongLinesKeepTheirFirstCharacters) {
  const std::string longest(MaxTextLength, 'x');
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {longest + "\r\nnext", {longest, "next"}},
      {longest + "yz\r\nnext\r\n", {longest, "next"}},
      // The dropped rest follows the same line-end rules: a CR right after a LF stays in it.
      {longest + "y\n\rz\rnext", {longest, "next"}},
      {longest + std::string(100, '\0') + "\r\nnext", {longest, "next"}},
      {longest + "yz", {longest}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = Lines(c.bytes);
    std::string sizes;
    for (const std::string& line : lines) sizes += std::to_string(line.size()) + " ";
    // Compared whole, reported by size: the lines are too long to show.
    EXPECT_TRUE(lines == c.lines) << c.bytes.substr(MaxTextLength) << ": " << sizes;
  }
  // The length of the whole line stays known, for a check that tells what would be lost.
  MemoryFileSystem files;
  files.Add("f", longest + "yz\r\nnext");
  TextFileReader reader(files.Open("f", MissingFile::kFatal));
  EXPECT_EQ(reader.ReadLine().size(), MaxTextLength);
  EXPECT_EQ(reader.FullLength(), MaxTextLength + 2);
  EXPECT_EQ(reader.ReadLine(), "next");
  EXPECT_EQ(reader.FullLength(), 4U);
}

TEST(TextFileReaderTest, AsksItsInterruptCheckBeforeEachPiece) {
  // Three pieces of NULs and no line: only the check can end the read early.
  MemoryFileSystem files;
  files.Add("f", std::string(size_t{3} * 4096, '\0') + "late");
  int checks = 0;
  struct Interrupted {};
  TextFileReader reader(files.Open("f", MissingFile::kFatal), [&checks] {
    if (++checks == 2) throw Interrupted{};
  });
  EXPECT_THROW(reader.AtEnd(), Interrupted);
  EXPECT_EQ(checks, 2);

  // Without a check the same file reads through to its text.
  TextFileReader unchecked(files.Open("f", MissingFile::kFatal));
  EXPECT_EQ(unchecked.ReadLine(), "late");
}

TEST(TextFileReaderTest, AHugeLineTakesBoundedMemory) {
  constexpr size_t LineLength = 64 << 20;
  test::TempDirectory directory;
  {
    std::ofstream file(directory.path() / "huge.txt", std::ios::binary);
    const std::string piece(1 << 20, 'x');
    for (size_t done = 0; done < LineLength; done += piece.size()) file << piece;
    file << "\r\nafter\r\n";
  }
  std::string path = (directory.path() / "huge.txt").string();
  std::string result = test::RunWithMemoryLimit(16 << 20, [&] {
    DiskFileSystem files;
    TextFileReader reader(files.Open(path, MissingFile::kFatal));
    std::string first = reader.ReadLine();
    std::string second = reader.ReadLine();
    return std::to_string(first.size()) + " " + second + (reader.AtEnd() ? " end" : "");
  });
  EXPECT_EQ(result, std::to_string(MaxTextLength) + " after end");
}

}  // namespace
}  // namespace qm
