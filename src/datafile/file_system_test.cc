/*
 * Runs DiskFileSystem on real files, links and directories and checks the bytes read or the
 * message of the FatalError. MessageOpening turns a success or a FatalError into a string, so both
 * compare alike. The outcome for a missing file depends on whether its directory exists and on the
 * MissingFile value given.
 */
#include "datafile/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/fatal_error.h"
#include "datafile/record_view.h"
#include "support/child_process.h"

namespace qm {
namespace {

class DiskFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // directory.
    dir_ = std::filesystem::temp_directory_path() /
           ("qm170-fs-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // The owner needs full access to list and delete the entries, whatever mode a test left on the
    // directory.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string& name) { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the test goes on.
    std::ofstream(Path(name)) << bytes;
  }

  std::string MessageOpening(const std::string& path, MissingFile missing) {
    try {
      DiskFileSystem().Open(path, missing);
    } catch (const FatalError& error) {
      return error.what();
    }
    return "opened";
  }

  std::filesystem::path dir_;
};

TEST_F(DiskFileSystemTest, MissingDataFileReadsAsEmptyAndIsNotCreated) {
  DiskFileSystem files;
  {
    CallView view(files, Path("QM170.OVL"));
    auto cell = view.Read(39781);
    EXPECT_TRUE(std::all_of(cell.begin(), cell.end(), [](uint8_t b) { return b == 0; }));
  }
  EXPECT_FALSE(std::filesystem::exists(Path("QM170.OVL")));
}

TEST_F(DiskFileSystemTest, OpenFailuresMapToMessages) {
  std::filesystem::create_directory(Path("sub"));
  Write("plain", "x");
  EXPECT_EQ(MessageOpening(Path("nodir/QM170.OVL"), MissingFile::kReadsAsEmpty), "Path not found");
  // Here open fails with ENOTDIR, as "plain" is a file. For "nodir" above it fails with ENOENT,
  // and the check of the parent directory leads to the same message.
  EXPECT_EQ(MessageOpening(Path("plain/QM170.OVL"), MissingFile::kReadsAsEmpty), "Path not found");
  // A directory can be opened for reading, so this message comes from the check for a regular
  // file, not from errno.
  EXPECT_EQ(MessageOpening(Path("sub"), MissingFile::kReadsAsEmpty), "Path/File access error");
  EXPECT_EQ(MessageOpening(Path("missing.txt"), MissingFile::kFatal), "File not found");
  EXPECT_EQ(MessageOpening(Path("nodir/x.txt"), MissingFile::kFatal), "Path not found");
  EXPECT_EQ(MessageOpening(Path("plain"), MissingFile::kFatal), "opened");
}

TEST_F(DiskFileSystemTest, UnreadableFileIsPermissionDenied) {
  Write("locked", "x");
  std::filesystem::permissions(Path("locked"), std::filesystem::perms::none);
  // The directory stays open to everyone whatever the umask: only the file refuses.
  std::filesystem::permissions(dir_, std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add);
  // Root may read a file whatever its permission bits, so the open has to run as an ordinary user.
  EXPECT_EQ(test::RunUnprivileged(
                [&] { return MessageOpening(Path("locked"), MissingFile::kReadsAsEmpty); }),
            "Permission denied");
}

TEST_F(DiskFileSystemTest, OtherCaseIsTriedOnceAndNeverTheGivenName) {
  uint8_t buffer[8];
  // A dangling link under the exact name is a missing file, and the only entry of that name.
  std::filesystem::create_symlink("/nonexistent", Path("HELP.TXT"));
  // The directory search meets the link but skips it, because its name is exactly the one asked
  // for.
  EXPECT_EQ(MessageOpening(Path("HELP.TXT"), MissingFile::kFatal), "File not found");
  // Beside a file in another case, that file is read.
  Write("Help.txt", "hello");
  EXPECT_EQ(DiskFileSystem().Open(Path("HELP.TXT"), MissingFile::kFatal)->ReadAt(0, buffer, 8), 5U);
  // The other-case entry is a dangling link: not found, without trying further names.
  std::filesystem::remove(Path("Help.txt"));
  std::filesystem::create_symlink("/nonexistent", Path("help.txt"));
  std::filesystem::remove(Path("HELP.TXT"));
  EXPECT_EQ(MessageOpening(Path("HELP.TXT"), MissingFile::kFatal), "File not found");
}

TEST_F(DiskFileSystemTest, TextFileFoundIgnoringCase) {
  Write("Column01.txt", "hello");
  auto file = DiskFileSystem().Open(Path("COLUMN01.TXT"), MissingFile::kFatal);
  uint8_t buffer[8];
  EXPECT_EQ(file->ReadAt(0, buffer, sizeof buffer), 5U);
  // The data file keeps to its exact name: another case reads as a missing file.
  auto data = DiskFileSystem().Open(Path("COLUMN01.txt"), MissingFile::kReadsAsEmpty);
  // With kReadsAsEmpty, Open returns before the search for another case, so the 5 bytes of
  // Column01.txt stay unseen.
  EXPECT_EQ(data->ReadAt(0, buffer, sizeof buffer), 0U);
}

}  // namespace
}  // namespace qm
