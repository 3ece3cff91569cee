#include "common/input_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "support/taken_for_device.h"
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
  // One byte over the bound and nothing but line ends: no single line is too long, so only the
  // bound on the total can refuse it.
  dir.Write("huge", std::string(LongestListText + 1, '\n'));
  for (const std::string& path : {(dir.path() / "huge").string(), dir.path().string(),
                                  std::string("/dev/null"), (dir.path() / "missing").string()}) {
    EXPECT_THROW(ReadListFile(path), std::runtime_error) << path;
  }
  EXPECT_THROW(RequireReadableFile(dir.path().string()), std::runtime_error);
  // The same oversized file passes here, because this check opens the file without reading it.
  EXPECT_NO_THROW(RequireReadableFile((dir.path() / "huge").string()));
}

// A device is refused when it is opened, before a byte of it is read: the file here would read
// well as either kind of input, were it not taken for a device.
TEST(InputFileTest, DevicesAreRefusedAsTheyAreOpened) {
  test::TempDirectory dir;
  const std::string list = "date 170 = 15 DEC 26\nK1ABC via W2XYZ\n";
  dir.Write("input", list);
  const std::string path = (dir.path() / "input").string();
  ASSERT_EQ(ReadListFile(path).Text, list);
  ASSERT_EQ(ReadDataFileBytes(path), list);
  using Reader = std::function<void(const FileStatus&)>;
  const std::vector<std::pair<const char*, Reader>> readers = {
      {"list", [&](const FileStatus& status) { ReadListFile(path, status); }},
      {"data file", [&](const FileStatus& status) { ReadDataFileBytes(path, status); }},
  };
  for (mode_t type : {S_IFCHR, S_IFBLK}) {
    for (const auto& [name, read] : readers) {
      SCOPED_TRACE(std::string(name) + (type == S_IFCHR ? ", character device" : ", block device"));
      // Keeps this value if the reader does not throw, which makes the comparison below fail.
      std::string message = "read";
      try {
        read(test::TakenForDevice(path, type));
      } catch (const std::runtime_error& error) {
        message = error.what();
      }
      EXPECT_EQ(message, path + ": is a device, not a file: name a regular file");
    }
  }
}

}  // namespace
}  // namespace qm::tool
