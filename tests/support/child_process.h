#ifndef QM170_TESTS_CHILD_PROCESS_H_
#define QM170_TESTS_CHILD_PROCESS_H_

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

namespace qm::test {

// The user and group "nobody": root reads every file, so a refused read needs another user.
inline constexpr uid_t kNobodyUser = 65534;
inline constexpr gid_t kNobodyGroup = 65534;

// Runs `body` in a child process, after `prepare` (which gives false when it cannot do its
// part), and gives what `body` returned, or a text that names the failure.
inline std::string RunInChild(const std::function<bool()>& prepare,
                              const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "<no pipe>";
  pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    std::string result = prepare() ? body() : "<the child could not be prepared>";
    size_t done = 0;
    while (done < result.size()) {
      ssize_t n = write(pipe_fds[1], result.data() + done, result.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string result;
  char chunk[4096];
  for (ssize_t n; (n = read(pipe_fds[0], chunk, sizeof chunk)) > 0;)
    result.append(chunk, static_cast<size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return "<the child failed>";
  }
  return result;
}

// Runs `body` in a child process as a user that file permissions apply to: root drops to
// nobody first, anyone else stays who they are.
inline std::string RunUnprivileged(const std::function<std::string()>& body) {
  return RunInChild(
      [] {
        return geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(kNobodyGroup) == 0 &&
                                  setuid(kNobodyUser) == 0);
      },
      body);
}

// Runs `body` in a child process that may map at most `bytes` more than it has mapped already.
inline std::string RunWithMemoryLimit(size_t bytes, const std::function<std::string()>& body) {
  return RunInChild(
      [bytes] {
        std::ifstream statm("/proc/self/statm");
        size_t pages = 0;
        if (!(statm >> pages)) return false;
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max =
            pages * static_cast<size_t>(sysconf(_SC_PAGESIZE)) + bytes;
        return setrlimit(RLIMIT_AS, &limit) == 0;
      },
      body);
}

}  // namespace qm::test

#endif  // QM170_TESTS_CHILD_PROCESS_H_
