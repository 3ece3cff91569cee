/*
 * Checks both halves of the work on text files: that checking a data file lists the names its
 * entries hold, and that TextFileProblem judges real files in a temporary directory. The first
 * half runs in memory, the second needs the disk for its directory, pipe and letter case.
 */
#include "list/text_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "datafile/memory_file_system.h"
#include "list/builder.h"
#include "list/check.h"
#include "support/temp_directory.h"

namespace qm::tool {
namespace {

TEST(TextFilesTest, CheckListsTheFilesThatEntriesName) {
  std::vector<uint8_t> bytes = BuildDataFile(ParseRouteList(
      "date 170 = 15 DEC 26\nINFO file HELP.TXT\nHELP file HELP.TXT\nKIP file KIP.TXT\nK1ABC via "
      "W2XYZ\n",
      "test.routes"));
  MemoryFileSystem files;
  // The text files are not added, yet no problem is expected: this check lists their names and
  // leaves it to TextFileProblem to look for them.
  files.Add("QM170.OVL", bytes);
  CheckReport report = CheckDataFileAndCount(files, "QM170.OVL");
  EXPECT_EQ(report.Problems, std::vector<std::string>{});
  EXPECT_EQ(report.Records, IndexRecordCount);
  EXPECT_EQ(report.Keys, 4);
  // INFO and HELP name the same file, which is listed once, under HELP, although INFO stands first
  // in the list.
  ASSERT_EQ(report.TextFiles.size(), 2U);
  EXPECT_EQ(report.TextFiles[0].Key, "HELP");
  EXPECT_EQ(report.TextFiles[0].FileName, "HELP.TXT");
  EXPECT_EQ(report.TextFiles[1].Key, "KIP");
  EXPECT_EQ(report.TextFiles[1].FileName, "KIP.TXT");
}

TEST(TextFilesTest, AFileMustBeWhereQm170LooksAndHoldLinesItKeeps) {
  struct Case {
    std::string name;
    std::string problem;  // empty: sound
  };
  test::TempDirectory dir;
  dir.Write("HELP.TXT", "help\r\n");
  dir.Write("kip.txt", "found whatever its case\r\n");
  // LONG.TXT is one character over the limit on its second line, EDGE.TXT exactly at it, so the
  // pair pins down both the bound and the line number.
  dir.Write("LONG.TXT", "short\r\n" + std::string(LongestTextLine + 1, 'x') + "\r\n");
  dir.Write("EDGE.TXT", std::string(LongestTextLine, 'x') + "\r\n");
  std::filesystem::create_directory(dir.path() / "DIR.TXT");
  // Nothing writes to this pipe, so the test would hang if the file were opened before its type is
  // checked.
  mkfifo((dir.path() / "FIFO.TXT").c_str(), 0644);
  const Case cases[] = {
      {"HELP.TXT", ""},
      {"KIP.TXT", ""},
      {"EDGE.TXT", ""},
      {"DOR.TXT", "K names the text file DOR.TXT, which is not in " + dir.path().string() +
                      ", and qm170 ends with \"File not found\" when it is looked up: put "
                      "DOR.TXT there"},
      {"DIR.TXT", "K names the text file DIR.TXT, but " + dir.path().string() +
                      "/DIR.TXT is not a regular file"},
      {"FIFO.TXT", "is not a regular file"},
      {"LONG.TXT", "whose line 2 has 32768 characters; qm170 keeps 32767"},
      {"H*.TXT", "a name with a wildcard, and qm170 ends with \"Bad file name\""},
  };
  for (const Case& c : cases) {
    std::optional<std::string> problem = TextFileProblem(dir.path().string(), {"K", c.name});
    if (c.problem.empty()) {
      EXPECT_EQ(problem, std::nullopt) << c.name;
    } else {
      ASSERT_TRUE(problem) << c.name;
      // A part of the message is enough, which lets the cases leave out the advice at its end.
      EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
    }
  }
}

TEST(TextFilesTest, TextFilesLieBesideTheDataFile) {
  EXPECT_EQ(TextDirectoryOf("QM170.OVL"), ".");
  EXPECT_EQ(TextDirectoryOf("/srv/qsl/QM170.OVL"), "/srv/qsl");
  EXPECT_EQ(TextDirectoryOf("/QM170.OVL"), "/");
}

}  // namespace
}  // namespace qm::tool
