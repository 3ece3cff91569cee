// The data file and the text files on disk when they cannot be read as files: each such run
// ends with the fatal error report of its message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "every_kind_image.h"
#include "session_harness.h"
#include "temp_directory.h"

namespace qm::test {
namespace {

RunResult RunOnDisk(const std::string& qslmap, const std::string& arguments,
                    const std::string& input = "") {
  DiskFileSystem files;
  MemoryOutput output;
  MemoryInput keyboard(input);
  Console console(output, keyboard);
  int status = RunProgram(console, files, qslmap, arguments);
  return {output.text(), status};
}

const char* kTitle = "        ***** QMHELP.TXT *****\r\n";

using Prepare = std::function<void(const TempDirectory&)>;

struct Case {
  const char* name;
  Prepare prepare;
  std::string subdirectory;  // appended to the directory to form QSLMAP
  const char* arguments;
  std::string ending;  // the end of the output
};

void ExpectEndings(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    TempDirectory directory;
    c.prepare(directory);
    RunResult run = RunOnDisk(directory.prefix() + c.subdirectory, c.arguments);
    EXPECT_TRUE(run.output.ends_with(c.ending)) << c.name << "\n" << run.output;
    EXPECT_EQ(run.status, 1) << c.name;
  }
}

const std::vector<uint8_t>& Image() {
  static const auto* image = new std::vector<uint8_t>(EveryKindImage().Bytes());
  return *image;
}

void WriteImage(const TempDirectory& d) { d.Write("QM170.OVL", Image()); }

TEST(DiskFaultTest, FilesThatAreNoFilesEndTheProgram) {
  ExpectEndings({
      {"data file is a directory",
       [](const TempDirectory& d) { std::filesystem::create_directory(d.path() / "QM170.OVL"); },
       "", "k1abc", "\r\nPath/File access error\r\n"},
      {"data directory missing", [](const TempDirectory&) {}, "missing/", "k1abc",
       "\r\nPath not found\r\n"},
      {"data directory is a file", [](const TempDirectory& d) { d.Write("plain", "x"); }, "plain/",
       "k1abc", "\r\nPath not found\r\n"},
      {"text file missing", WriteImage, "", "?", std::string(kTitle) + "\r\nFile not found\r\n"},
      {"text file is a directory",
       [](const TempDirectory& d) {
         WriteImage(d);
         std::filesystem::create_directory(d.path() / "QMHELP.TXT");
       },
       "", "?", std::string(kTitle) + "\r\nPath/File access error\r\n"},
  });
}

TEST(DiskFaultTest, UnreadableFilesArePermissionDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  using std::filesystem::perms;
  ExpectEndings({
      {"data file unreadable",
       [](const TempDirectory& d) {
         WriteImage(d);
         std::filesystem::permissions(d.path() / "QM170.OVL", perms::none);
       },
       "", "k1abc", "\r\nPermission denied\r\n"},
      {"text file unreadable",
       [](const TempDirectory& d) {
         WriteImage(d);
         d.Write("QMHELP.TXT", "help\r\n");
         std::filesystem::permissions(d.path() / "QMHELP.TXT", perms::none);
       },
       "", "?", std::string(kTitle) + "\r\nPermission denied\r\n"},
  });
}

TEST(DiskFaultTest, MissingDataFileIsMissingOrCorrupt) {
  TempDirectory directory;
  RunResult run = RunOnDisk(directory.prefix(), "k1abc");
  EXPECT_EQ(run.output,
            directory.prefix() + "QM170.OVL missing or corrupt. Program terminated.\r\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
}

}  // namespace
}  // namespace qm::test
