#ifndef QM170_TESTS_SUPPORT_PROCESS_HARNESS_H_
#define QM170_TESTS_SUPPORT_PROCESS_HARNESS_H_

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace qm::test {

// The qm170 binary run as a child process on pipes, with every wait bounded so that a program
// that hangs fails the test instead of stalling it.
class ChildProgram {
 public:
  // Long enough for a run under valgrind; a healthy run takes milliseconds.
  static constexpr std::chrono::seconds kPatience{30};

  // Starts `binary` with `arguments` in `directory`; QSLMAP is set to `qslmap` unless it is
  // nullopt, in which case it is unset. The standard descriptors in `closed` start closed.
  ChildProgram(const std::string& binary, const std::vector<std::string>& arguments,
               const std::string& directory, const std::optional<std::string>& qslmap,
               const std::vector<int>& closed = {}) {
    // A child that has gone must show up as a failed write here, not end the test.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // The program starts with the signal dispositions of a fresh process.
      for (int s : {SIGPIPE, SIGTERM, SIGHUP, SIGINT}) signal(s, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      for (int fd : closed) close(fd);
      if (chdir(directory.c_str()) != 0) _exit(126);
      if (qslmap) {
        setenv("QSLMAP", qslmap->c_str(), 1);
      } else {
        unsetenv("QSLMAP");
      }
      std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
      for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    stderr_ = err[0];
    fcntl(stdout_, F_SETFL, O_NONBLOCK);
    fcntl(stderr_, F_SETFL, O_NONBLOCK);
  }
  ~ChildProgram() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {stdin_, stdout_, stderr_}) {
      if (fd >= 0) close(fd);
    }
  }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  void Write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(stdin_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  void CloseStdin() { CloseFd(stdin_); }
  // The reader going away: the program's next write fails.
  void CloseStdout() { CloseFd(stdout_); }

  // Reads standard output until it ends with `text`; false when the wait runs out or the
  // output ends first.
  bool AwaitOutputEnding(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!stdout_text_.ends_with(text)) {
      if (!ReadSome(deadline)) return false;
    }
    return true;
  }

  void Signal(int signal) { kill(pid_, signal); }

  // The wait status once the program has ended; nullopt when it is still running after the wait.
  std::optional<int> Wait() {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!status_) {
      int status;
      rusage usage{};
      pid_t done = wait4(pid_, &status, WNOHANG, &usage);
      if (done == pid_) {
        status_ = status;
        peak_memory_kb_ = usage.ru_maxrss;
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      // Waits for output, or its end, for a moment at a time; reading it keeps the pipes
      // drained so that the program never waits on a full one.
      std::vector<pollfd> open_pipes;
      for (int fd : {stdout_, stderr_}) {
        if (fd >= 0) open_pipes.push_back({fd, POLLIN, 0});
      }
      if (open_pipes.empty() || poll(open_pipes.data(), open_pipes.size(), 2) <= 0) usleep(100);
      Drain();
    }
    Drain();
    return status_;
  }

  // The most memory the program held at once (its peak resident set), once it has ended.
  long peak_memory_kb() const { return peak_memory_kb_; }
  const std::string& stdout_text() const { return stdout_text_; }
  const std::string& stderr_text() const { return stderr_text_; }

 private:
  static void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }

  bool ReadSome(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || stdout_ < 0) return false;
    pollfd fd = {stdout_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
    char chunk[4096];
    ssize_t n = read(stdout_, chunk, sizeof chunk);
    if (n <= 0) return false;
    stdout_text_.append(chunk, static_cast<size_t>(n));
    return true;
  }

  // Reads what is waiting on both pipes; a pipe whose writer has gone is closed.
  void Drain() {
    DrainInto(stdout_, stdout_text_);
    DrainInto(stderr_, stderr_text_);
  }
  static void DrainInto(int& fd, std::string& text) {
    char chunk[4096];
    ssize_t n = -1;
    while (fd >= 0 && (n = read(fd, chunk, sizeof chunk)) > 0)
      text.append(chunk, static_cast<size_t>(n));
    if (fd >= 0 && n == 0) CloseFd(fd);
  }

  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  int stderr_ = -1;
  std::optional<int> status_;
  long peak_memory_kb_ = 0;
  std::string stdout_text_;
  std::string stderr_text_;
};

// What a whole run of the program wrote to stdout, and how it ended.
struct ProcessResult {
  std::string output;
  int status = -1;  // the exit status, or 128 + the signal that ended it; -1 if it never ended
};

// Runs `binary` to its end with `input` on stdin (closed after it).
inline ProcessResult RunProcess(const std::string& binary,
                                const std::vector<std::string>& arguments, const std::string& input,
                                const std::optional<std::string>& qslmap,
                                const std::string& directory) {
  ChildProgram child(binary, arguments, directory, qslmap);
  child.Write(input);
  child.CloseStdin();
  std::optional<int> status = child.Wait();
  ProcessResult result{child.stdout_text(), -1};
  if (status) result.status = WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
  return result;
}

// What a run of a command wrote to stdout and stderr, and how it ended.
struct ToolRun {
  int status = -1;  // the exit status; -1 when the run did not exit
  std::string out;
  std::string err;
  long peak_memory_kb = 0;
};

// Runs `binary` to its end in `directory`, its stdin closed at once and `closed` descriptors
// closed in the child.
inline ToolRun RunTool(const std::string& binary, const std::vector<std::string>& arguments,
                       const std::string& directory,
                       const std::optional<std::string>& qslmap = std::nullopt,
                       const std::vector<int>& closed = {}) {
  ChildProgram child(binary, arguments, directory, qslmap, closed);
  child.CloseStdin();
  std::optional<int> status = child.Wait();
  ToolRun run{-1, child.stdout_text(), child.stderr_text(), child.peak_memory_kb()};
  if (status && WIFEXITED(*status)) run.status = WEXITSTATUS(*status);
  return run;
}

}  // namespace qm::test

#endif  // QM170_TESTS_SUPPORT_PROCESS_HARNESS_H_
