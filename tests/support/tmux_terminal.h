#ifndef QM170_TESTS_TMUX_TERMINAL_H_
#define QM170_TESTS_TMUX_TERMINAL_H_

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qm::test {

// A program run in a real pseudo-terminal of 80 x 25 that tmux emulates: keys go in with
// send-keys, the screen comes back with capture-pane. The run is wrapped in a script that
// records the terminal's modes before and after and the exit status, and then, once released,
// prints 30 numbered lines, so that a scroll region left behind would show.
class TmuxTerminal {
 public:
  // Runs qm170 with `arguments` (shell words) on the files in `files` (name to bytes), with
  // QSLMAP set to their directory and LANG to `lang`; the shell command `setup` runs first.
  TmuxTerminal(const std::map<std::string, std::vector<uint8_t>>& files,
               const std::string& arguments, const std::string& lang = "C.UTF-8",
               const std::string& setup = "") {
    char dir_template[] = "/tmp/qmttyXXXXXX";
    dir_ = mkdtemp(dir_template);
    for (const auto& [name, bytes] : files) {
      std::ofstream(dir_ + "/" + name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    }
    std::ofstream(dir_ + "/tmux.conf") << "set -g status off\n";
    std::ofstream(dir_ + "/run.sh")
        << "D=" << dir_ << "\n"
        << "trap : INT\n"  // Ctrl-C is for the program; the script goes on after it
        << "mkfifo $D/release\n"
        << setup << "\n"
        << "stty -g > $D/modes.before\n"
        << "QSLMAP=$D/ LANG=" << lang
        << " LC_ALL= LC_CTYPE= sh -c 'echo $$ > \"$0\"/pid; exec \"$@\"' $D " << QM170_BINARY << " "
        << arguments << "\n"
        << "echo $? > $D/status.part\n"
        << "stty -g > $D/modes.after\n"
        << "mv $D/status.part $D/status\n"
        << "read go < $D/release\n"
        << "seq 1 30\n"
        << "echo done > $D/scrolled\n"
        << "exec sleep 600\n";
    Tmux("-f " + dir_ + "/tmux.conf new-session -d -s qm -x 80 -y 25 'sh " + dir_ + "/run.sh'");
  }

  ~TmuxTerminal() {
    Tmux("kill-server");
    std::filesystem::remove_all(dir_);
  }

  static bool Available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

  // Types `text` literally / presses keys by their tmux names (Enter, Tab, Up, C-c...).
  void Type(const std::string& text) { Tmux("send-keys -t qm -l " + Quote(text)); }
  void Press(const std::string& keys) { Tmux("send-keys -t qm " + keys); }

  // The 25 rows of the screen, trailing blanks removed.
  std::vector<std::string> Screen() {
    std::vector<std::string> rows;
    std::istringstream lines(Tmux("capture-pane -p -t qm"));
    for (std::string row; std::getline(lines, row);) rows.push_back(row);
    rows.resize(25);
    return rows;
  }

  // The cursor as "column,row", both from 0.
  std::string Cursor() {
    std::string cursor = Tmux("display-message -p -t qm '#{cursor_x},#{cursor_y}'");
    return cursor.substr(0, cursor.find('\n'));
  }

  // Waits until the screen satisfies `ready`; false (with the screen reported) on timeout.
  bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& ready) {
    for (auto deadline = Deadline(); std::chrono::steady_clock::now() < deadline;) {
      if (ready(Screen())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "timed out; the screen:\n" << Shown();
    return false;
  }

  // Waits until row `row` (from 0) reads `text`, or, for row -1, any row contains it.
  bool WaitForRow(int row, const std::string& text) {
    return WaitFor([&](const std::vector<std::string>& screen) {
      if (row >= 0) return screen[row] == text;
      for (const std::string& line : screen)
        if (line.find(text) != std::string::npos) return true;
      return false;
    });
  }

  // WaitForRow, and then until the program reads keys one by one (the line editor, or the wait
  // for a key), so that what is typed next reaches the program and not the terminal's own line
  // mode.
  bool WaitForKeys(int row, const std::string& text) {
    if (!WaitForRow(row, text)) return false;
    std::string tty = Tmux("display-message -p -t qm '#{pane_tty}'");
    tty = tty.substr(0, tty.find('\n'));
    for (auto deadline = Deadline(); std::chrono::steady_clock::now() < deadline;) {
      std::string modes = Run("stty -F " + tty + " -a");
      if (modes.find("-icanon") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the terminal stayed in line mode; the screen:\n" << Shown();
    return false;
  }

  // The program's process id, once it runs.
  pid_t Pid() {
    std::string pid = WaitForFile("pid");
    return pid.empty() ? 0 : std::stoi(pid);
  }

  // Waits for the program to end and gives its exit status (-1 on timeout).
  int ExitStatus() {
    std::string status = WaitForFile("status");
    return status.empty() ? -1 : std::stoi(status);
  }

  // Lets the script go on after the program's end and waits for its 30 lines; false on
  // timeout.
  bool PrintLinesAfterTheEnd() {
    std::string path = dir_ + "/release";
    for (auto deadline = Deadline(); std::chrono::steady_clock::now() < deadline;) {
      // Without a reader yet, a non-blocking open fails instead of waiting for one.
      int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        bool written = write(fd, "\n", 1) == 1;
        close(fd);
        return written && !WaitForFile("scrolled").empty();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the script did not wait to be released; the screen:\n" << Shown();
    return false;
  }

  // The terminal's modes (stty -g) before the program started and after it ended.
  std::string ModesBefore() { return WaitForFile("modes.before"); }
  std::string ModesAfter() { return WaitForFile("modes.after"); }

  // Where the run keeps the file `name`.
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // The whole of a file that the run left in its directory.
  std::string File(const std::string& name) {
    std::ifstream file(dir_ + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  std::string Shown() {
    std::string text;
    for (const std::string& row : Screen()) text += "|" + row + "\n";
    return text;
  }

 private:
  static std::chrono::steady_clock::time_point Deadline() {
    return std::chrono::steady_clock::now() + std::chrono::seconds(20);
  }

  static std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }

  std::string Tmux(const std::string& command) {
    return Run("tmux -u -S " + dir_ + "/tmux.sock " + command);
  }

  static std::string Run(const std::string& command) {
    std::string line = command + " 2>/dev/null";
    std::string output;
    if (FILE* pipe = popen(line.c_str(), "r")) {
      char chunk[4096];
      while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
      pclose(pipe);
    }
    return output;
  }

  std::string WaitForFile(const std::string& name) {
    std::string path = dir_ + "/" + name;
    for (auto deadline = Deadline(); std::chrono::steady_clock::now() < deadline;) {
      std::ifstream file(path);
      std::string text;
      if (file && std::getline(file, text) && !text.empty()) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "no " << name << "; the screen:\n" << Shown();
    return "";
  }

  std::string dir_;
};

}  // namespace qm::test

#endif  // QM170_TESTS_TMUX_TERMINAL_H_
