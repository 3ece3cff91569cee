#include "web/writer_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "support/temp_directory.h"

namespace qm::tool {
namespace {

// The news the kernel has for the watch, once it is there (it comes at once on a local disk).
bool NewsWithin(WriterWatch& watch, int milliseconds = 10'000) {
  pollfd waiting{watch.Descriptor(), POLLIN, 0};
  if (poll(&waiting, 1, milliseconds) != 1) return false;
  return watch.Take();
}

// A writer at work until it closes the file, whenever it opened it; a file renamed into place
// is whole; another file of the directory is no news.
TEST(WriterWatchTest, AFileIsBeingWrittenUntilItsWriterClosesIt) {
  qm::test::TempDirectory directory;
  const std::string dir = directory.prefix().substr(0, directory.prefix().size() - 1);
  const std::string list = directory.prefix() + "QM170.OVL";
  directory.Write("QM170.OVL", "old");
  // Opened before the watch began.
  int early = open(list.c_str(), O_WRONLY);
  ASSERT_GE(early, 0);
  WriterWatch watch(dir);
  ASSERT_GE(watch.Descriptor(), 0) << "a local disk is watched";
  watch.Follow({list, directory.prefix() + "HELP.TXT"});
  EXPECT_FALSE(watch.Take());
  EXPECT_FALSE(watch.Writing());

  directory.Write("serve.log", "a line\n");
  EXPECT_FALSE(NewsWithin(watch, 200)) << "a file the list does not name";

  ASSERT_EQ(write(early, "half", 4), 4);
  EXPECT_TRUE(NewsWithin(watch));
  EXPECT_TRUE(watch.Writing()) << "written to and still open";
  ASSERT_EQ(close(early), 0);
  EXPECT_TRUE(NewsWithin(watch));
  EXPECT_FALSE(watch.Writing()) << "closed by its writer";

  // A writer of the file in place while a new one is renamed over it: the new one is whole.
  int late = open(list.c_str(), O_WRONLY);
  ASSERT_EQ(write(late, "more", 4), 4);
  EXPECT_TRUE(NewsWithin(watch));
  EXPECT_TRUE(watch.Writing());
  directory.Write("QM170.new", "new");
  std::filesystem::rename(directory.prefix() + "QM170.new", list);
  EXPECT_TRUE(NewsWithin(watch));
  EXPECT_FALSE(watch.Writing());
  watch.Follow({list, directory.prefix() + "HELP.TXT"});
  close(late);
  while (NewsWithin(watch, 100)) {
  }
  EXPECT_FALSE(watch.Writing()) << "the old file's writer is no writer of the new one";

  // The new file at the path is followed, and so is a text file that comes.
  int again = open(list.c_str(), O_WRONLY);
  ASSERT_EQ(write(again, "x", 1), 1);
  EXPECT_TRUE(NewsWithin(watch));
  EXPECT_TRUE(watch.Writing());
  close(again);
  EXPECT_TRUE(NewsWithin(watch));
  EXPECT_FALSE(watch.Writing());
  directory.Write("HELP.TXT", "help");
  EXPECT_TRUE(NewsWithin(watch));
}

// A data file that is a symbolic link is left to the looks: its target may change anywhere.
TEST(WriterWatchTest, ASymbolicLinkIsLeftToTheLooks) {
  qm::test::TempDirectory directory;
  const std::string dir = directory.prefix().substr(0, directory.prefix().size() - 1);
  directory.Write("real.OVL", "old");
  std::filesystem::create_symlink(directory.prefix() + "real.OVL",
                                  directory.prefix() + "QM170.OVL");
  WriterWatch watch(dir);
  watch.Follow({directory.prefix() + "QM170.OVL"});
  int writer = open((directory.prefix() + "QM170.OVL").c_str(), O_WRONLY);
  ASSERT_EQ(write(writer, "x", 1), 1);
  EXPECT_FALSE(NewsWithin(watch, 200));
  EXPECT_FALSE(watch.Writing());
  close(writer);
}

}  // namespace
}  // namespace qm::tool
