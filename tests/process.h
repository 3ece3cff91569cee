/*
 * Runs a program to its end and returns its standard output and how it ended. The input goes
 * through a temporary file and the output through a pipe, so the caller never has to feed and
 * drain the child at once. The output is read to its end before the child is waited for, since a
 * child with more to say than a pipe holds would otherwise block for ever.
 */
#ifndef QM170_TESTS_PROCESS_H_
#define QM170_TESTS_PROCESS_H_

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace qm::test {

// What a run of a program wrote to stdout, and how it ended.
struct ProcessResult {
  std::string output;
  // It stays -1 when the pipe or the spawn fails.
  int status = -1;  // the exit status, or 128 + the signal that ended it
};

// Runs `program` with `arguments`, stdin read from `input` and stdout captured, in
// `working_directory`. `qslmap` set means QSLMAP is set to it; otherwise QSLMAP is unset.
inline ProcessResult RunProcess(const std::string& program,
                                const std::vector<std::string>& arguments, const std::string& input,
                                const std::optional<std::string>& qslmap,
                                const std::filesystem::path& working_directory) {
  std::filesystem::path input_path =
      std::filesystem::temp_directory_path() / ("qm170-stdin-" + std::to_string(getpid()));
  // The unnamed stream closes at the end of this statement, so the input is written out before the
  // child opens it.
  std::ofstream(input_path, std::ios::binary) << input;

  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // The "=" in the prefix keeps variables whose names only begin with QSLMAP.
    if (std::string(*entry).rfind("QSLMAP=", 0) != 0) environment.emplace_back(*entry);
  }
  if (qslmap) environment.push_back("QSLMAP=" + *qslmap);
  std::vector<char*> envp;
  // Pointers are taken only once the vector is complete, as a later push_back could move the
  // strings.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> argument_storage = {program};
  argument_storage.insert(argument_storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : argument_storage) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  posix_spawn_file_actions_addchdir_np(&actions, working_directory.c_str());
  pid_t pid;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a write end, the read loop below would never see the end of the
  // output.
  close(pipe_fds[1]);
  ProcessResult result;
  if (spawned != 0) {
    close(pipe_fds[0]);
    return result;
  }
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0)
    result.output.append(buffer, static_cast<size_t>(n));
  close(pipe_fds[0]);
  int wait_status;
  waitpid(pid, &wait_status, 0);
  std::filesystem::remove(input_path);
  // A child ended by SIGTERM, signal 15, gives 143.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  return result;
}

}  // namespace qm::test

#endif  // QM170_TESTS_PROCESS_H_
