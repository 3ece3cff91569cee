#include "web/serve_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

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
    std::string read = pipe.Read();
    pipe.CloseReader();
    for (int i = 0; i < c.lost; ++i) log.Line("lost " + std::to_string(i));
    pipe.OpenReader();
    log.Line("after");
    EXPECT_EQ(read + pipe.Read(), c.expected);
  }
}

}  // namespace
}  // namespace qm::tool
