/*
 * Tests the atomic write and the check that an output is not an input, on real files in a
 * directory that is made anew for each test. Where a write should leave nothing extra behind, the
 * test counts the directory's entries, since a leftover temporary file would raise the count. The
 * write that breaks off half way runs in a child process, which keeps its file size limit out of
 * the test run.
 */
#include "common/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "common/input_file.h"
#include "support/child_process.h"
#include "support/read_whole_file.h"

namespace qm::tool {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("qmtool-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run that ended before TearDown may have left under the same name, which would
    // upset the counts.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  size_t EntryCount() const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  fs::path dir_;
};

TEST_F(AtomicFileTest, ReplacesTheFileWhole) {
  std::string path = dir_ / "QM170.OVL";
  WriteFileAtomically(path, "old");
  // The length is given because the literal holds a NUL: 3 + 1 + 5 = 9 bytes, where a plain C
  // string would end after "new".
  WriteFileAtomically(path, std::string("new\0bytes", 9));
  EXPECT_EQ(ReadWholeFile(path), std::string("new\0bytes", 9));
  EXPECT_EQ(EntryCount(), 1U);
}

TEST_F(AtomicFileTest, FailedWriteLeavesWhatWasThereAndNoTemporaryFile) {
  fs::create_directory(dir_ / "QM170.OVL");
  EXPECT_THROW(WriteFileAtomically(dir_ / "QM170.OVL", "bytes"), std::runtime_error);
  EXPECT_TRUE(fs::is_directory(dir_ / "QM170.OVL"));
  EXPECT_EQ(EntryCount(), 1U);
  // Nothing exists at this path, so the check for a regular file passes and creating the temporary
  // file is what fails.
  EXPECT_THROW(WriteFileAtomically(dir_ / "missing" / "QM170.OVL", "bytes"), std::runtime_error);
  EXPECT_THROW(ReadWholeFile(dir_ / "missing"), std::runtime_error);
}

TEST_F(AtomicFileTest, AWriteThatFailsHalfWayRemovesItsTemporaryFile) {
  const std::string path = dir_ / "QM170.OVL";
  WriteFileAtomically(path, "old");
  // A file size limit, with its signal ignored, fails the write past the limit.
  std::string result = test::RunInChild(
      [] {
        // The limit of 4096 bytes is below the 10000 written, so the temporary file already exists
        // and holds data when the write fails.
        rlimit limit{4096, 4096};
        return signal(SIGXFSZ, SIG_IGN) != SIG_ERR && setrlimit(RLIMIT_FSIZE, &limit) == 0;
      },
      [&] {
        try {
          WriteFileAtomically(path, std::string(10000, 'x'));
        } catch (const std::runtime_error& error) {
          return std::string(error.what());
        }
        return std::string("written");
      });
  EXPECT_EQ(result, path + ": File too large");
  EXPECT_EQ(ReadWholeFile(path), "old");
  EXPECT_EQ(EntryCount(), 1U);
}

TEST_F(AtomicFileTest, RefusesAnOutputThatIsAnInputUnderAnyName) {
  WriteFileAtomically((dir_ / "x.routes").string(), "K1ABC via W2XYZ\n");
  fs::create_symlink(dir_ / "x.routes", dir_ / "link.routes");
  fs::create_directories(dir_ / "sub");
  const std::string input = (dir_ / "x.routes").string();
  for (const fs::path& output :
       {dir_ / "x.routes", dir_ / "link.routes", dir_ / "sub" / ".." / "." / "x.routes"}) {
    // "other" does not exist and is compared by path, so the check must go on to the second input.
    EXPECT_THROW(RefuseOutputThatIsAnInput(output.string(), {"other", input}), std::runtime_error)
        << output;
  }
  // A relative spelling from the file's own directory.
  fs::path before = fs::current_path();
  fs::current_path(dir_ / "sub");
  EXPECT_THROW(RefuseOutputThatIsAnInput("../x.routes", {input}), std::runtime_error);
  // From inside sub this names sub/x.routes, a different path that does not exist yet.
  EXPECT_NO_THROW(RefuseOutputThatIsAnInput("x.routes", {input}));
  fs::current_path(before);
  EXPECT_NO_THROW(RefuseOutputThatIsAnInput((dir_ / "QM170.OVL").string(), {input}));
  // Equal bytes in a separate file have their own inode, so this is not the input.
  WriteFileAtomically((dir_ / "copy.routes").string(), "K1ABC via W2XYZ\n");
  EXPECT_NO_THROW(RefuseOutputThatIsAnInput((dir_ / "copy.routes").string(), {input}));
}

}  // namespace
}  // namespace qm::tool
