#include "viewer/text_file.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qm
