#include "common/input_file.h"

#include <gtest/gtest.h>

#include "support/temp_directory.h"

namespace qm::tool {
namespace {

TEST(InputFileTest, ALineOverTheBoundIsAFaultAtItsLineAndTheOthersAreKept) {
  test::TempDirectory dir;
  const std::string longest(LongestListLine, 'x');
  struct Case {
    std::string bytes;
    std::string kept;
    std::vector<int> fault_lines;
  };
  const std::vector<Case> cases = {
      {longest + "\n", longest + "\n", {}},
      {longest + "x\nnext\n", "\nnext\n", {1}},
      // Each of LF, CR LF and a bare CR ends one line.
      {"a\r\nb\rc\n" + longest + "x\r\nd", "a\r\nb\rc\n\r\nd", {4}},
      {"a\r" + longest + "x\r" + longest + "x", "a\r\r", {2, 3}},
      {"", "", {}},
  };
  for (const Case& c : cases) {
    dir.Write("list", c.bytes);
    ListText text = ReadListFile((dir.path() / "list").string());
    EXPECT_EQ(text.Text, c.kept);
    std::vector<int> lines;
    for (const ListFault& fault : text.Faults.Listed()) lines.push_back(fault.Line);
    EXPECT_EQ(lines, c.fault_lines) << c.kept;
  }
}

TEST(InputFileTest, ADataFileIsReadAsFarAsTheProgramAddressesIt) {
  test::TempDirectory dir;
  dir.Write("short", std::string("bytes"));
  EXPECT_EQ(ReadDataFileBytes((dir.path() / "short").string()), "bytes");
  dir.Write("long", std::string(700000, 'y'));
  EXPECT_EQ(ReadDataFileBytes((dir.path() / "long").string()), std::string(651402, 'y'));
}

TEST(InputFileTest, OnlyRegularFilesOfBoundedLengthAreRead) {
  test::TempDirectory dir;
  dir.Write("huge", std::string(LongestListText + 1, '\n'));
  for (const std::string& path : {(dir.path() / "huge").string(), dir.path().string(),
                                  std::string("/dev/null"), (dir.path() / "missing").string()}) {
    EXPECT_THROW(ReadWholeFile(path), std::runtime_error) << path;
    EXPECT_THROW(ReadListFile(path), std::runtime_error) << path;
  }
  EXPECT_THROW(ReadDataFileBytes("/dev/zero"), std::runtime_error);
  EXPECT_THROW(RequireReadableFile(dir.path().string()), std::runtime_error);
  EXPECT_NO_THROW(RequireReadableFile((dir.path() / "huge").string()));
}

}  // namespace
}  // namespace qm::tool
