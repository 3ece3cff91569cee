// qmtool's files as hostile hands leave them: an output that takes nothing, inputs that are no
// files or have no end, outputs that are no files or are inputs, and runs ended by a signal in
// the middle of a write.
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>

#include <set>
#include <sstream>

#include "support/child_process.h"
#include "support/process_harness.h"
#include "support/temp_directory.h"
#include "support/unix_socket.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// The most memory a run may hold beyond a run of `qmtool --version` made the same way just
// before it. Every run's peak counts the pages of the test process it was forked from, and in
// the sanitizer build the sanitizers' runtime, neither of which is qmtool's: so the bound is on
// the rest, and means the same in every build whatever else the machine runs. Far below what
// reading any of the large inputs whole would take (a line of 256 MiB, a data file of 3 GiB),
// far above what qmtool needs (the 16 MiB of a list's lines, with room to grow).
constexpr long kMemoryAboveIdleKb = 64 << 10;

constexpr off_t kLongLine = off_t{256} << 20;

// Where a run's standard output goes.
enum class Output { kPipe, kFull, kClosed };

ToolRun RunQmtool(const fs::path& directory, std::vector<std::string> arguments, Output output,
                  std::string binary = QMTOOL_BINARY,
                  const std::optional<std::string>& qslmap = std::nullopt) {
  if (output == Output::kFull) {
    arguments.insert(arguments.begin(), {"-c", "exec \"$0\" \"$@\" >/dev/full", binary});
    binary = "/bin/sh";
  }
  std::vector<int> closed;
  if (output == Output::kClosed) closed.push_back(STDOUT_FILENO);
  return RunTool(binary, arguments, directory.string(), qslmap, closed);
}

// The same run as a user that file permissions apply to, of the copy of qmtool in
// `directory`, which that user can run wherever the build lies.
ToolRun RunQmtoolUnprivileged(const fs::path& directory, const std::vector<std::string>& arguments,
                              Output output) {
  std::string result = RunUnprivileged([&] {
    ToolRun run = RunQmtool(directory, arguments, output, (directory / "qmtool").string());
    return std::to_string(run.status) + " " + std::to_string(run.peak_memory_kb) + "\n" + run.err;
  });
  ToolRun run;
  size_t line_end = result.find('\n');
  if (line_end == std::string::npos ||
      std::sscanf(result.c_str(), "%d %ld", &run.status, &run.peak_memory_kb) != 2) {
    run.err = result;
    return run;
  }
  run.err = result.substr(line_end + 1);
  return run;
}

std::set<std::string> Entries(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.insert(entry.path().filename().string());
  return names;
}

std::string Contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// A file of `head`, then a hole of `hole` bytes (zeros that take no disk), then `tail`.
void WriteSparse(const fs::path& path, const std::string& head, off_t hole,
                 const std::string& tail) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(head.size()) + hole), 0);
  ASSERT_EQ(lseek(fd, 0, SEEK_END), static_cast<off_t>(head.size()) + hole);
  ASSERT_EQ(write(fd, tail.data(), tail.size()), static_cast<ssize_t>(tail.size()));
  close(fd);
}

// With the entries qm170's banner names and their text files, so that no command notes them.
const std::string kList =
    "date 170 = 15 DEC 26\nK1ABC via W2XYZ\nK1ABD via W2XYZ\n"
    "HELP file HELP.TXT\nKIP file KIP.TXT\nDOR file DOR.TXT\n";
const std::string kManagerList = "K1ABC;W2XYZ;2026-12\n";
const std::string kLog = "<CALL:5>K1ABC<QSO_DATE:8>20261220<QSL_SENT:1>R<EOR>\n";

// A directory holding a route list, its data file and a manager list, open to every user.
class ToolFiles {
 public:
  ToolFiles() {
    dir_.Write("list.routes", kList);
    dir_.Write("LIST.csv", kManagerList);
    dir_.Write("log.adi", kLog);
    for (const char* name : {"HELP.TXT", "KIP.TXT", "DOR.TXT"}) dir_.Write(name, "text\r\n");
    ToolRun build =
        RunQmtool(dir_.path(), {"build", "-q", "list.routes", "-o", "QM170.OVL"}, Output::kPipe);
    EXPECT_EQ(build.status, 0) << build.err;
    for (const char* name : {"list.routes", "LIST.csv", "log.adi", "QM170.OVL"})
      fs::permissions(path() / name, fs::perms(0644));
    fs::permissions(path(), fs::perms(0777));
  }

  const fs::path& path() const { return dir_.path(); }
  const TempDirectory& dir() const { return dir_; }

 private:
  TempDirectory dir_;
};

TEST(QmtoolFilesTest, FailuresToReadOrWriteAreReportedOnceInBoundedMemory) {
  ToolFiles files;
  const fs::path& dir = files.path();
  fs::create_directory(dir / "adir");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0666), 0);
  fs::copy_file(dir / "QM170.OVL", dir / "sparse.OVL");
  fs::resize_file(dir / "sparse.OVL", uintmax_t{3} << 30);
  WriteSparse(dir / "long.routes", "date 170 = 15 DEC 26\nK1ABC via W2XYZ\n", kLongLine,
              "\nK1ABD via W2XYZ\n");
  WriteSparse(dir / "long.csv", kManagerList, kLongLine, "\n");
  files.dir().Write("blank.routes", std::string(size_t{17} << 20, '\n'));
  fs::copy_file(QMTOOL_BINARY, dir / "qmtool");
  for (const char* name : {"locked.OVL", "locked.routes"}) {
    fs::copy_file(dir / (std::string(name).ends_with(".OVL") ? "QM170.OVL" : "list.routes"),
                  dir / name);
    fs::permissions(dir / name, fs::perms::none);
  }
  const std::string full = "qmtool: cannot write standard output: No space left on device\n";
  const std::string closed = "qmtool: cannot write standard output: it is closed\n";
  const std::string too_long = "this line is " + std::to_string(kLongLine) +
                               " bytes long, and a line of a list holds at most 4096: is this "
                               "the list you meant? Break the line or remove it\n";
  struct Case {
    std::vector<std::string> arguments;
    Output output;
    bool unprivileged;
    int status;
    std::string err;        // all of standard error
    std::string written{};  // the file the run writes although it fails
  };
  const std::vector<Case> cases = {
      {{"dump", "QM170.OVL"}, Output::kFull, false, 1, full},
      {{"check", "QM170.OVL"}, Output::kFull, false, 1, full},
      {{"generate"}, Output::kFull, false, 1, full},
      {{"lookup", "--data", "QM170.OVL", "K1ABC"}, Output::kFull, false, 2, full},
      {{"lookup", "--json", "--data", "QM170.OVL", "K9ZZZ"}, Output::kFull, false, 2, full},
      {{"managed-by", "--data", "QM170.OVL", "W2XYZ"}, Output::kFull, false, 2, full},
      {{"find", "--data", "QM170.OVL", "K1*"}, Output::kFull, false, 2, full},
      {{"--help"}, Output::kFull, false, 1, full},
      {{"cards", "--data", "QM170.OVL", "log.adi"}, Output::kFull, false, 1, full},
      {{"cards", "--csv", "--data", "QM170.OVL", "log.adi"}, Output::kFull, false, 1, full},
      {{"annotate", "-q", "--data", "QM170.OVL", "log.adi"}, Output::kFull, false, 1, full},
      // Written, the file stays; the line says so.
      {{"build", "list.routes", "-o", "new.OVL"},
       Output::kFull,
       false,
       1,
       "qmtool: cannot write standard output: No space left on device; new.OVL was written\n",
       "new.OVL"},
      {{"import", "LIST.csv", "-o", "new.routes"},
       Output::kFull,
       false,
       1,
       "qmtool: cannot write standard output: No space left on device; new.routes was "
       "written\n",
       "new.routes"},
      {{"export", "QM170.OVL", "-o", "new.csv"},
       Output::kFull,
       false,
       1,
       "qmtool: cannot write standard output: No space left on device; new.csv was written\n",
       "new.csv"},
      {{"cards", "--data", "QM170.OVL", "log.adi"}, Output::kClosed, false, 1, closed},
      {{"dump", "QM170.OVL"}, Output::kClosed, false, 1, closed},
      {{"check", "QM170.OVL"}, Output::kClosed, false, 1, closed},
      {{"lookup", "--data", "QM170.OVL", "K1ABC"}, Output::kClosed, false, 2, closed},
      {{"find", "--data", "QM170.OVL", "K1*"}, Output::kClosed, false, 2, closed},
      {{"check", "adir"},
       Output::kPipe,
       false,
       1,
       "qmtool: adir: is a directory, not a file: name a regular file\n"},
      {{"build", "adir", "-o", "new.OVL"},
       Output::kPipe,
       false,
       1,
       "qmtool: adir: is a directory, not a file: name a regular file\n"},
      {{"import", "adir", "-o", "new.routes"},
       Output::kPipe,
       false,
       1,
       "qmtool: adir: is a directory, not a file: name a regular file\n"},
      {{"dump", "fifo"},
       Output::kPipe,
       false,
       1,
       "qmtool: fifo: is a FIFO, not a file: name a regular file\n"},
      {{"export", "fifo", "-o", "new.csv"},
       Output::kPipe,
       false,
       1,
       "qmtool: fifo: is a FIFO, not a file: name a regular file\n"},
      {{"lookup", "--data", "fifo", "K1ABC"},
       Output::kPipe,
       false,
       2,
       "qmtool: fifo: is a FIFO, not a file: name a regular file\n"},
      {{"managed-by", "--data", "fifo", "W2XYZ"},
       Output::kPipe,
       false,
       2,
       "qmtool: fifo: is a FIFO, not a file: name a regular file\n"},
      // Read only as far as the program addresses it, the large file is the data file it
      // starts with.
      {{"check", "sparse.OVL"}, Output::kPipe, false, 0, ""},
      {{"dump", "sparse.OVL", "-o", "sparse.routes"}, Output::kPipe, false, 0, ""},
      {{"managed-by", "--data", "sparse.OVL", "W2XYZ"}, Output::kPipe, false, 0, ""},
      {{"lookup", "--data", "sparse.OVL", "K1ABD"}, Output::kPipe, false, 0, ""},
      {{"build", "long.routes", "-o", "new.OVL"},
       Output::kPipe,
       false,
       1,
       "long.routes:3: " + too_long + "long.routes: 1 error, nothing written\n"},
      {{"import", "long.csv", "-o", "new.routes"},
       Output::kPipe,
       false,
       1,
       "long.csv:2: " + too_long + "long.csv: 1 error, nothing written\n"},
      {{"build", "blank.routes", "-o", "new.OVL"},
       Output::kPipe,
       false,
       1,
       "qmtool: blank.routes: more than 16 MiB of lines, far more than a data file holds: is this "
       "the "
       "list you meant?\n"},
      {{"check", "locked.OVL"}, Output::kPipe, true, 1, "qmtool: locked.OVL: Permission denied\n"},
      {{"dump", "locked.OVL", "-o", "new.routes"},
       Output::kPipe,
       true,
       1,
       "qmtool: locked.OVL: Permission denied\n"},
      {{"lookup", "--data", "locked.OVL", "K1ABC"},
       Output::kPipe,
       true,
       2,
       "qmtool: locked.OVL: Permission denied\n"},
      {{"build", "locked.routes", "-o", "new.OVL"},
       Output::kPipe,
       true,
       1,
       "qmtool: locked.routes: Permission denied\n"},
  };
  for (const Case& c : cases) {
    std::string command;
    for (const std::string& argument : c.arguments) command += " " + argument;
    SCOPED_TRACE(command + (c.output == Output::kFull     ? " >/dev/full"
                            : c.output == Output::kClosed ? " >&-"
                                                          : ""));
    ToolRun idle = c.unprivileged ? RunQmtoolUnprivileged(dir, {"--version"}, Output::kPipe)
                                  : RunQmtool(dir, {"--version"}, Output::kPipe);
    ASSERT_EQ(idle.status, 0) << idle.err;
    std::set<std::string> before = Entries(dir);
    ToolRun run = c.unprivileged ? RunQmtoolUnprivileged(dir, c.arguments, c.output)
                                 : RunQmtool(dir, c.arguments, c.output);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_GT(run.peak_memory_kb, 0);
    EXPECT_LT(run.peak_memory_kb - idle.peak_memory_kb, kMemoryAboveIdleKb)
        << "peak " << run.peak_memory_kb << " KB, of a run that does nothing "
        << idle.peak_memory_kb << " KB";
    if (!c.written.empty()) {
      EXPECT_TRUE(fs::is_regular_file(dir / c.written));
      fs::remove(dir / c.written);
    }
    if (c.status != 0) {
      EXPECT_EQ(Entries(dir), before) << "a file was left behind";
    }
  }
  EXPECT_EQ(Contents(dir / "sparse.routes"),
            RunQmtool(dir, {"dump", "QM170.OVL"}, Output::kPipe).out);
}

// Ways for an output to stand for something that is not a regular file.
struct NoFile {
  const char* name;
  std::function<void(const fs::path&)> make;
};

struct stat Lstat(const fs::path& path) {
  struct stat info {};
  lstat(path.c_str(), &info);
  return info;
}

TEST(QmtoolFilesTest, OutputsThatAreNoFilesOrAreInputsAreRefused) {
  ToolFiles files;
  const fs::path& dir = files.path();
  const std::vector<NoFile> no_files = {
      {"out.dir", [](const fs::path& p) { fs::create_directory(p); }},
      {"out.fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); }},
      {"out.sock", MakeSocket},
      // The one device a test may name, behind a link: refused as a link, and left alone.
      {"out.null", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }},
      {"out.link", [](const fs::path& p) { fs::create_symlink("list.routes", p); }},
      {"out.fd1", [](const fs::path& p) { fs::create_symlink("/proc/self/fd/1", p); }},
      {"out.dangling", [](const fs::path& p) { fs::create_symlink("nowhere", p); }},
  };
  for (const NoFile& no_file : no_files) no_file.make(dir / no_file.name);
  auto kind = [](const fs::path& p) { return Lstat(p).st_mode & S_IFMT; };
  const std::vector<std::vector<std::string>> writers = {
      {"build", "list.routes", "-o"}, {"dump", "QM170.OVL", "-o"},   {"generate", "-o"},
      {"import", "LIST.csv", "-o"},   {"export", "QM170.OVL", "-o"}, {"annotate", "log.adi", "-o"},
  };
  std::set<std::string> before = Entries(dir);
  for (const NoFile& no_file : no_files) {
    mode_t made = kind(dir / no_file.name);
    std::string called =
        S_ISLNK(Lstat(dir / no_file.name).st_mode) ? fs::read_symlink(dir / no_file.name) : "";
    for (std::vector<std::string> arguments : writers) {
      arguments.emplace_back(no_file.name);
      SCOPED_TRACE(arguments[0] + " -o " + no_file.name);
      ToolRun run = RunQmtool(dir, arguments, Output::kPipe);
      EXPECT_EQ(run.status, 1);
      EXPECT_TRUE(run.err.starts_with("qmtool: " + std::string(no_file.name) + ": this is a"))
          << run.err;
      EXPECT_TRUE(
          run.err.ends_with(", which writing would replace with a file; nothing "
                            "written: name a regular file or a new one\n"))
          << run.err;
      EXPECT_EQ(kind(dir / no_file.name), made);
      if (!called.empty()) {
        EXPECT_EQ(fs::read_symlink(dir / no_file.name).string(), called);
      }
      EXPECT_EQ(Entries(dir), before);
    }
  }

  // Inputs under other names, and the text files that build checks.
  fs::create_hard_link(dir / "list.routes", dir / "hard.routes");
  fs::create_hard_link(dir / "QM170.OVL", dir / "hard.OVL");
  fs::create_hard_link(dir / "log.adi", dir / "hard.adi");
  fs::create_symlink("QM170.OVL", dir / "sym.OVL");
  fs::create_directory(dir / "map");
  fs::create_hard_link(dir / "QM170.OVL", dir / "map/QM170.OVL");
  fs::create_directory(dir / "T");
  files.dir().Write("T/HELP.TXT", "help\r\n");
  files.dir().Write("T/KIP.TXT", "kip\r\n");
  files.dir().Write("texts.routes",
                    kList + "HELP file HELP.TXT\nKIP file kip.txt\nDOR file DOR.TXT\n");
  struct InputCase {
    std::vector<std::string> arguments;
    std::string output;
    std::string input;  // as the message names it
    std::optional<std::string> qslmap = std::nullopt;
  };
  const std::vector<InputCase> inputs = {
      {{"build", "list.routes"}, "hard.routes", "list.routes"},
      {{"dump", "QM170.OVL"}, "hard.OVL", "QM170.OVL"},
      {{"export", "QM170.OVL"}, "./QM170.OVL", "QM170.OVL"},
      {{"import", "LIST.csv"}, "T/../LIST.csv", "LIST.csv"},
      {{"build", "texts.routes", "--text-dir", "T"}, "T/HELP.TXT", "T/HELP.TXT"},
      // The file qm170 finds under another letter case, and one that is not there yet.
      {{"build", "texts.routes", "--text-dir", "T"}, "T/KIP.TXT", "T/KIP.TXT"},
      {{"build", "texts.routes", "--text-dir", "T"}, "T/DOR.TXT", "T/DOR.TXT"},
      // annotate's inputs are the log and the data file, named, found in the current directory
      // or through QSLMAP.
      {{"annotate", "log.adi"}, "./log.adi", "log.adi"},
      {{"annotate", "log.adi"}, "hard.adi", "log.adi"},
      {{"annotate", "log.adi", "--data", "QM170.OVL"}, "QM170.OVL", "QM170.OVL"},
      {{"annotate", "log.adi", "--data", "sym.OVL"}, "QM170.OVL", "sym.OVL"},
      {{"annotate", "log.adi", "--data", "QM170.OVL"}, "hard.OVL", "QM170.OVL"},
      {{"annotate", "log.adi", "--data", "hard.OVL"}, "sym.OVL", "hard.OVL"},
      {{"annotate", "log.adi"}, "QM170.OVL", "QM170.OVL"},
      {{"annotate", "log.adi"}, "hard.OVL", "map/QM170.OVL", "map/"},
  };
  before = Entries(dir);
  std::set<std::string> texts = Entries(dir / "T");
  const std::string data_file = Contents(dir / "QM170.OVL");
  for (const InputCase& c : inputs) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"-o", c.output});
    SCOPED_TRACE(arguments[0] + " -o " + c.output);
    ToolRun run = RunQmtool(dir, arguments, Output::kPipe, QMTOOL_BINARY, c.qslmap);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "qmtool: " + c.output + ": this is the input " + c.input +
                           " itself, which writing would destroy; nothing written: name another "
                           "output file\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Entries(dir), before);
    EXPECT_EQ(Entries(dir / "T"), texts);
  }
  EXPECT_EQ(Contents(dir / "list.routes"), kList);
  EXPECT_EQ(Contents(dir / "log.adi"), kLog);
  EXPECT_EQ(Contents(dir / "QM170.OVL"), data_file);
  EXPECT_EQ(Contents(dir / "T/HELP.TXT"), "help\r\n");
  EXPECT_EQ(Contents(dir / "T/KIP.TXT"), "kip\r\n");

  for (const char* option : {"-o", "--text-dir", "--issue-month", "--data"}) {
    std::vector<std::string> arguments =
        std::string(option) == "--data" ? std::vector<std::string>{"lookup", "K1ABC"}
        : std::string(option) == "--issue-month"
            ? std::vector<std::string>{"import", "LIST.csv", "-o", "X.routes"}
            : std::vector<std::string>{"build", "list.routes", "-o", "X.OVL"};
    arguments.insert(arguments.end(), {option, ""});
    ToolRun run = RunQmtool(dir, arguments, Output::kPipe);
    EXPECT_EQ(run.status, 2) << option;
    EXPECT_NE(run.err.find("an empty value names nothing"), std::string::npos) << option << "\n"
                                                                               << run.err;
    EXPECT_EQ(Entries(dir), before) << option;
  }
}

// Every signal that ends a run by default and that a handler can see, but SIGPIPE, which qmtool
// ignores: those that dump core among them, and real-time ones at both ends of their range.
std::vector<int> EndingSignals() {
  return {SIGINT,    SIGTERM, SIGHUP,  SIGXFSZ, SIGQUIT,   SIGUSR1,  SIGUSR2,      SIGALRM,
          SIGVTALRM, SIGPROF, SIGPWR,  SIGIO,   SIGSTKFLT, SIGILL,   SIGTRAP,      SIGABRT,
          SIGBUS,    SIGFPE,  SIGSEGV, SIGSYS,  SIGXCPU,   SIGRTMIN, SIGRTMIN + 1, SIGRTMAX};
}

// The first words of the lines of a section of CLI11's help ("Subcommands:", "Options:").
std::vector<std::string> HelpSection(const std::string& help, const std::string& heading) {
  std::vector<std::string> lines;
  std::istringstream text(help);
  bool inside = false;
  for (std::string line; std::getline(text, line);) {
    if (line == heading) {
      inside = true;
    } else if (line.empty()) {
      inside = false;
    } else if (inside && line.starts_with("  ") && line[2] != ' ') {
      lines.push_back(line.substr(2));
    }
  }
  return lines;
}

// Every option of every command that takes a value, found in the help so that an option added
// later is tried too, refuses an empty one before it reads or writes anything; and so do the
// command lines of the issue, with all their other arguments.
TEST(QmtoolFilesTest, EmptyOptionValuesAreRefusedByEveryCommand) {
  ToolFiles files;
  const fs::path& dir = files.path();
  std::vector<std::vector<std::string>> command_lines = {
      {"annotate", "log.adi", "--data", "QM170.OVL", "--output", ""},
      {"annotate", "log.adi", "--data", ""},
      {"cards", "log.adi", "--data", ""},
      {"serve", "--listen", "127.0.0.1:0", "--data", ""},
      {"lookup", "--data", "", "K1ABC"},
  };
  std::vector<std::string> commands =
      HelpSection(RunQmtool(dir, {"--help"}, Output::kPipe).out, "Subcommands:");
  EXPECT_GE(commands.size(), 12u);
  size_t options = 0;
  for (std::string command : commands) {
    command = command.substr(0, command.find(' '));
    for (const std::string& line :
         HelpSection(RunQmtool(dir, {command, "--help"}, Output::kPipe).out, "Options:")) {
      // A value's type follows the names after one blank, in capitals: "-o,--output TEXT"; a
      // flag may be followed by other words ("--csv Excludes: --json").
      size_t blank = line.find(' ');
      if (blank == std::string::npos) continue;
      std::string type = line.substr(blank + 1, line.find_first_of(" :=", blank + 1) - blank - 1);
      if (type.empty() ||
          !std::all_of(type.begin(), type.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        continue;
      std::string names = line.substr(0, blank);
      command_lines.push_back({command, names.substr(names.rfind(',') + 1), ""});
      ++options;
    }
  }
  EXPECT_GE(options, 17u);
  files.dir().Write("QSLMAP/QM170.OVL", Contents(dir / "QM170.OVL"));
  std::set<std::string> before = Entries(dir);
  for (const std::vector<std::string>& arguments : command_lines) {
    std::string command;
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    SCOPED_TRACE(command);
    ToolRun run = RunQmtool(dir, arguments, Output::kPipe, QMTOOL_BINARY, dir / "QSLMAP/");
    EXPECT_EQ(run.status, 2);
    // A number's own check may come first and say that "" is no number in its range.
    const std::string& option = *(std::find(arguments.begin(), arguments.end(), "") - 1);
    bool number = run.err.find("not in range") != std::string::npos;
    EXPECT_TRUE(run.err.starts_with(option + ": " +
                                    (number ? "" : "an empty value names nothing: give one\n")))
        << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Entries(dir), before);
  }
}

// Whether descriptor `fd` of process `pid` is a temporary file for `target`.
bool WritesTemporaryFileOf(pid_t pid, uint64_t fd, const std::string& target) {
  std::error_code error;
  fs::path file =
      fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error);
  return !error && file.string().starts_with(target + ".");
}

// Runs qmtool in `directory` under `mask`; with a signal, stops it just after its first write
// to a temporary file for `target`, sends the signal and lets it go on. The signal is ignored
// from the start when `ignored` says so, as nohup ignores SIGHUP. The wait status, or -1 when
// the run could not be followed.
int RunEndedMidWrite(const fs::path& directory, const std::vector<std::string>& arguments,
                     mode_t mask, int signal_number, const std::string& target,
                     bool ignored = false) {
  pid_t pid = fork();
  if (pid == 0) {
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    umask(mask);
    int null = open("/dev/null", O_RDWR);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(null, fd);
    for (int s : EndingSignals()) signal(s, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    if (ignored) signal(signal_number, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (chdir(directory.c_str()) != 0) _exit(126);
    // The sanitizer's own handlers of the fault signals would end the run in their way, not
    // the program's: in that build they are left to the program.
    const char* sanitizer_options = getenv("ASAN_OPTIONS");
    std::string options = sanitizer_options ? std::string(sanitizer_options) + ":" : "";
    options += "handle_segv=0:handle_sigbus=0:handle_sigfpe=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    if (signal_number != 0) {
      // Not followed, the stop below would never be reported: end instead, and fail the test.
      if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
      raise(SIGSTOP);
    }
    std::vector<char*> argv = {const_cast<char*>(QMTOOL_BINARY)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(QMTOOL_BINARY, argv.data());
    _exit(127);
  }
  int status = -1;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  if (signal_number == 0) return status;
  ptrace(PTRACE_SETOPTIONS, pid, nullptr,
         PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
  const std::string target_path = (fs::canonical(directory) / target).string();
  long passed_on = 0;  // a signal of the program's own, handed on to it
  bool in_write = false;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, pid, nullptr, passed_on) != 0) return -1;
    passed_on = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    if (!WIFSTOPPED(status)) return status;  // ended without writing the file
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      if (status >> 16 == 0) passed_on = WSTOPSIG(status);
      continue;
    }
    if (in_write) {
      kill(pid, signal_number);
      ptrace(PTRACE_DETACH, pid, nullptr, 0);
      if (waitpid(pid, &status, 0) != pid) return -1;
      return status;
    }
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) > 0 &&
        info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_write) {
      in_write = WritesTemporaryFileOf(pid, info.entry.args[0], target_path);
    }
  }
}

TEST(QmtoolFilesTest, ARunEndedMidWriteLeavesTheOldFileAndNoOther) {
  ToolFiles files;
  const fs::path& dir = files.path();
  struct Writer {
    std::vector<std::string> arguments;
    std::string target;
  };
  const std::vector<Writer> writers = {
      // Before build, whose runs end with its data file removed.
      {{"annotate", "log.adi", "--data", "QM170.OVL", "-o", "out.adi"}, "out.adi"},
      {{"build", "list.routes", "-o", "QM170.OVL"}, "QM170.OVL"},
      {{"import", "LIST.csv", "-o", "LIST.routes"}, "LIST.routes"},
  };
  const std::string old = "the old file\n";
  for (const Writer& writer : writers) {
    files.dir().Write(writer.target, old);
    fs::permissions(dir / writer.target, fs::perms(0640));
    std::set<std::string> before = Entries(dir);
    for (int signal_number : EndingSignals()) {
      SCOPED_TRACE(writer.arguments[0] + " ended by " + strsignal(signal_number));
      int status = RunEndedMidWrite(dir, writer.arguments, 077, signal_number, writer.target);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
      EXPECT_EQ(Entries(dir), before);
      EXPECT_EQ(Contents(dir / writer.target), old);
      EXPECT_EQ(Lstat(dir / writer.target).st_mode & 07777, 0640U);
    }
    // A signal ignored from the start stays ignored: the write goes on to its end.
    for (int signal_number : {SIGHUP, SIGPWR, SIGRTMIN + 1}) {
      SCOPED_TRACE(writer.arguments[0] + " ignoring " + strsignal(signal_number));
      int status = RunEndedMidWrite(dir, writer.arguments, 077, signal_number, writer.target, true);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_NE(Contents(dir / writer.target), old);
      EXPECT_EQ(Entries(dir), before);
      files.dir().Write(writer.target, old);
    }
    // Whole runs: the file replaced keeps its mode; a new one gets what the umask leaves.
    int status = RunEndedMidWrite(dir, writer.arguments, 077, 0, writer.target);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(Contents(dir / writer.target), old);
    EXPECT_EQ(Lstat(dir / writer.target).st_mode & 07777, 0640U);
    fs::remove(dir / writer.target);
    for (mode_t mask : {mode_t{077}, mode_t{022}, mode_t{0}}) {
      status = RunEndedMidWrite(dir, writer.arguments, mask, 0, writer.target);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_EQ(Lstat(dir / writer.target).st_mode & 07777, 0666U & ~mask) << mask;
      fs::remove(dir / writer.target);
    }
  }
}

}  // namespace
}  // namespace qm::test
