// Exceptions that are no fatal error of the program: they end it the way a fatal error does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>

#include "console/terminal_input.h"
#include "console/terminal_output.h"
#include "support/session_harness.h"

namespace qm::test {
namespace {

// A file system whose every open throws what `raise` throws: the seam where a fault of the
// program itself shows.
class ThrowingFileSystem : public FileSystem {
 public:
  explicit ThrowingFileSystem(std::function<void()> raise) : raise_(std::move(raise)) {}
  std::unique_ptr<ReadableFile> Open(const std::string&, MissingFile) override {
    raise_();
    return nullptr;
  }

 private:
  std::function<void()> raise_;
};

const std::function<void()> kRaiseBadAlloc = [] { throw std::bad_alloc(); };

TEST(UnexpectedExceptionTest, EndsAsAFatalErrorWithItsMessage) {
  struct Case {
    const char* name;
    std::function<void()> raise;
    const char* message;
  } cases[] = {
      {"bad_alloc", kRaiseBadAlloc, "Out of memory"},
      {"logic_error", [] { throw std::logic_error("a fault"); }, "Internal error"},
      {"no exception class at all", [] { throw 42; }, "Internal error"},
  };
  for (const Case& c : cases) {
    ThrowingFileSystem files(c.raise);
    MemoryOutput output;
    MemoryInput keyboard("");
    Console console(output, keyboard);
    int status = RunProgram(console, files, "", "k1abc");
    EXPECT_EQ(output.text(), std::string("\r\n") + c.message + "\r\n") << c.name;
    EXPECT_EQ(status, 1) << c.name;
  }
}

// The whole program in a child on a pseudo-terminal of 80 x 25 whose every file open throws
// std::bad_alloc. The child's exit status is the program's, plus 100 when the terminal's modes
// differ afterwards.
int RunOnTerminalAndThrow(const char* slave_name) {
  setsid();
  int slave = open(slave_name, O_RDWR);
  if (slave < 0) return 99;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(slave, TIOCSWINSZ, &size);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  if (slave > STDOUT_FILENO) close(slave);
  termios before{};
  tcgetattr(STDIN_FILENO, &before);
  int status;
  {
    TerminalOutput screen(STDOUT_FILENO, false);
    TerminalInput keyboard(screen, false);
    Console console(screen, keyboard);
    ThrowingFileSystem files(kRaiseBadAlloc);
    status = RunProgram(console, files, "", "");
  }
  termios after{};
  tcgetattr(STDIN_FILENO, &after);
  bool same = before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
              before.c_cflag == after.c_cflag && before.c_lflag == after.c_lflag &&
              std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) == 0;
  return status + (same ? 0 : 100);
}

TEST(UnexpectedExceptionTest, RestoresTheTerminal) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string slave_name = ptsname(master);
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    _exit(RunOnTerminalAndThrow(slave_name.c_str()));
  }
  ASSERT_GT(pid, 0);
  // Reads what the program shows, answers its wait for a key, and reads on until it has gone.
  std::string shown;
  bool answered = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char chunk[4096];
    ssize_t n = read(master, chunk, sizeof chunk);
    if (n <= 0) break;  // the last descriptor of the terminal has closed
    shown.append(chunk, static_cast<size_t>(n));
    if (!answered && shown.find("Hit any key to return to system") != std::string::npos) {
      answered = write(master, "x", 1) == 1;
    }
  }
  close(master);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "1: the status of a fatal error; over 100: modes changed";
  EXPECT_TRUE(answered) << shown;
  // The terminal turns each line end into CR CR LF.
  size_t report = shown.find("\nOut of memory\r");
  EXPECT_NE(report, std::string::npos) << shown;
  // The scroll region of rows 1 to 24 is reset after the report.
  EXPECT_NE(shown.find("\x1b[1;24r"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\x1b[r", report), std::string::npos) << shown;
}

}  // namespace
}  // namespace qm::test
