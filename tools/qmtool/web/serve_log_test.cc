#include "web/serve_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <sstream>
#include <thread>

#include "support/temp_directory.h"

namespace qm::tool {
namespace {

// A named pipe, whose reader may go away and come back while its writer stays open: the log
// of a server whose standard error is read by another process.
class NamedPipe {
 public:
  NamedPipe() : path_(directory_.prefix() + "log") {
    // The log's writes to a pipe without a reader must fail, not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    mkfifo(path_.c_str(), 0600);
    OpenReader();
    writer_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
  }
  ~NamedPipe() {
    CloseReader();
    if (writer_ >= 0) close(writer_);
  }
  NamedPipe(const NamedPipe&) = delete;
  NamedPipe& operator=(const NamedPipe&) = delete;

  int writer() const { return writer_; }
  void OpenReader() { reader_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK); }
  void CloseReader() {
    if (reader_ >= 0) close(reader_);
    reader_ = -1;
  }
  std::string Read() {
    std::string text;
    char chunk[4096];
    ssize_t n;
    while ((n = read(reader_, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
    return text;
  }

 private:
  qm::test::TempDirectory directory_;
  std::string path_;
  int reader_ = -1;
  int writer_ = -1;
};

TEST(ServeLogTest, LinesThatCannotBeWrittenAreCountedAndTheCountLoggedOnceItCanBe) {
  struct Case {
    const char* name;
    int lost;  // lines written while the pipe has no reader
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"none lost", 0, "before\nafter\n"},
      {"one lost", 1, "before\nqmtool serve: 1 log line could not be written\nafter\n"},
      {"three lost", 3, "before\nqmtool serve: 3 log lines could not be written\nafter\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NamedPipe pipe;
    ASSERT_GE(pipe.writer(), 0);
    ServeLog log(pipe.writer());
    log.Line("before");
    log.Flush();
    std::string read = pipe.Read();
    pipe.CloseReader();
    for (int i = 0; i < c.lost; ++i) log.Line("lost " + std::to_string(i));
    log.Flush();
    pipe.OpenReader();
    log.Line("after");
    log.Flush();
    EXPECT_EQ(read + pipe.Read(), c.expected);
    EXPECT_EQ(log.LostLines(), static_cast<uint64_t>(c.lost));
  }
}

// A pipe that nobody reads: the log takes every line at once, keeps what its queue holds,
// counts the rest, and says how many once the pipe is read again; and it ends while the pipe
// is still full.
TEST(ServeLogTest, APipeNobodyReadsHoldsNoLineAndLosesOnlyWhatTheQueueCannotHold) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  constexpr int kLines = 4000;  // 400 KB: more than the pipe and the queue hold together
  const std::string filler(95, 'x');
  {
    ServeLog log(ends[1], 4096);
    for (int i = 0; i < kLines; ++i) log.Line("line " + filler);
    EXPECT_GT(log.LostLines(), 0U);
  }
  const int capacity = fcntl(ends[1], F_GETPIPE_SZ);
  close(ends[1]);
  std::string text;
  char chunk[65536];
  ssize_t n;
  while ((n = read(ends[0], chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
  close(ends[0]);
  // What the pipe took before it filled, and nothing after.
  EXPECT_LE(text.size(), static_cast<size_t>(capacity));

  ASSERT_EQ(pipe(ends), 0);
  std::string drained;
  {
    ServeLog log(ends[1], 4096);
    for (int i = 0; i < kLines; ++i) log.Line("line " + filler);
    uint64_t lost = log.LostLines();
    EXPECT_GT(lost, 0U);
    // Read from here on: the lines queued, then the count, then what comes after.
    std::thread reader([&] {
      while ((n = read(ends[0], chunk, sizeof chunk)) > 0)
        drained.append(chunk, static_cast<size_t>(n));
    });
    log.Line("after");
    log.Flush();
    close(ends[1]);
    reader.join();
    close(ends[0]);
    // Each run of lost lines is counted where it was lost, and every line is either written
    // or counted.
    ASSERT_TRUE(drained.ends_with("\nafter\n")) << drained.substr(drained.size() - 200);
    uint64_t counted = 0;
    uint64_t lines = 0;
    std::istringstream text(drained);
    for (std::string line; std::getline(text, line);) {
      if (line.starts_with("qmtool serve: "))
        counted += std::stoull(line.substr(14));
      else
        ++lines;
    }
    EXPECT_EQ(counted, lost);
    EXPECT_EQ(lines + counted, static_cast<uint64_t>(kLines) + 1);
  }
}

}  // namespace
}  // namespace qm::tool
