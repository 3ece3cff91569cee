#include "common/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "common/input_file.h"
#include "common/write_all.h"

namespace qm::tool {
namespace {

[[noreturn]] void Fail(const std::string& path, int error) {
  throw std::runtime_error(path + ": " + std::strerror(error));
}

// Every signal whose default action ends the run, whoever sends it: a user, a shell, a timer,
// a limit or the program's own fault. Not SIGKILL and SIGSTOP, which no handler sees, nor
// SIGPIPE, which is ignored for the whole run. The real-time signals from SIGRTMIN to SIGRTMAX
// end a run too; those below SIGRTMIN are the C library's own.
constexpr int kFixedEndingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT,
                                       SIGBUS,  SIGFPE,    SIGUSR1, SIGSEGV, SIGUSR2,   SIGALRM,
                                       SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                                       SIGIO,   SIGPWR,    SIGSYS};

sigset_t EndingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal_number : kFixedEndingSignals) sigaddset(&signals, signal_number);
  // SIGRTMIN and SIGRTMAX are the C library's calls, not constants.
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
    sigaddset(&signals, signal_number);
  return signals;
}

// The temporary file being written, for the signal handler: a handler can reach nothing but
// static storage. Written only while the ending signals are blocked, so the handler never
// sees half a path.
char pending_path[PATH_MAX];
volatile sig_atomic_t path_is_pending = 0;

// Removes the temporary file and ends the run as the signal would have, with async-signal-safe
// calls alone: the signal is raised again under its default action, so that one that dumps
// core still does. Unblocking it alone delivers it at once, before any other ending signal
// that came meanwhile, so the run ends with the status of the first.
extern "C" void RemovePendingFileAndEnd(int signal_number) {
  if (path_is_pending) unlink(pending_path);
  path_is_pending = 0;
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
  sigset_t this_one;
  sigemptyset(&this_one);
  sigaddset(&this_one, signal_number);
  sigprocmask(SIG_UNBLOCK, &this_one, nullptr);
}

// Only signals left to their default action are caught: one that is ignored stays ignored (a
// run under nohup keeps going on SIGHUP), and one that has a handler is that handler's.
void CatchEndingSignals() {
  sigset_t ending = EndingSignals();
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (sigismember(&ending, signal_number) != 1) continue;
    struct sigaction old {};
    if (sigaction(signal_number, nullptr, &old) != 0) continue;
    if ((old.sa_flags & SA_SIGINFO) != 0 ||
        (old.sa_handler != SIG_DFL && old.sa_handler != RemovePendingFileAndEnd))
      continue;
    struct sigaction action {};
    action.sa_handler = RemovePendingFileAndEnd;
    action.sa_mask = ending;
    sigaction(signal_number, &action, nullptr);
  }
}

// The ending signals held back while the pending path changes.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t held = EndingSignals();
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// Creates the temporary file from the pattern in pending_path; the descriptor, or -1.
int CreatePendingFile() {
  EndingSignalsHeld held;
  int fd = mkostemp(pending_path, O_CLOEXEC);
  if (fd >= 0) path_is_pending = 1;
  return fd;
}

void RemovePendingFile() {
  EndingSignalsHeld held;
  unlink(pending_path);
  path_is_pending = 0;
}

bool RenamePendingFile(const std::string& path) {
  EndingSignalsHeld held;
  if (rename(pending_path, path.c_str()) != 0) return false;
  path_is_pending = 0;
  return true;
}

// The mode a new file gets, as from open(2) with 0666.
mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void SyncDirectory(const std::string& path) {
  std::string directory = DirectoryOf(path);
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) {
    int error = errno;
    if (fd >= 0) close(fd);
    throw std::runtime_error(path + ": written, but its directory " + directory +
                             " could not be synced: " + std::strerror(error));
  }
  close(fd);
}

}  // namespace

void RefuseOutputThatIsNoFile(const std::string& output) {
  struct stat info;
  if (lstat(output.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return;
  throw std::runtime_error(output + ": this is " + std::string(FileKindName(info.st_mode)) +
                           ", which writing would replace with a file; nothing written: name a "
                           "regular file or a new one");
}

AtomicFileWriter::AtomicFileWriter(const std::string& path) : path_(path) {
  RefuseOutputThatIsNoFile(path);
  struct stat old;
  mode_ = lstat(path.c_str(), &old) == 0 ? old.st_mode & 0777 : NewFileMode();
  std::string pattern = path + ".XXXXXX";
  if (pattern.size() >= sizeof pending_path) Fail(path, ENAMETOOLONG);
  CatchEndingSignals();
  std::memcpy(pending_path, pattern.c_str(), pattern.size() + 1);
  fd_ = CreatePendingFile();
  if (fd_ < 0) Fail(path, errno);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ < 0) return;
  close(fd_);
  RemovePendingFile();
}

void AtomicFileWriter::Write(std::string_view bytes) {
  if (int error = WriteAll(fd_, bytes); error != 0) Abandon(error);
  // The disk starts on what is written while the rest is made, so that Commit's fsync waits
  // for little: on these bytes alone, which the file ends in, since a range of the whole file
  // would walk all of it at every write. A fault here is the fsync's to report.
  off_t end = lseek(fd_, 0, SEEK_CUR);
  if (end >= 0) {
    off_t size = static_cast<off_t>(bytes.size());
    (void)sync_file_range(fd_, end - size, size, SYNC_FILE_RANGE_WRITE);
  }
}

void AtomicFileWriter::Commit() {
  if (fchmod(fd_, mode_) != 0 || fsync(fd_) != 0) Abandon(errno);
  int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0 || !RenamePendingFile(path_)) {
    int error = errno;
    RemovePendingFile();
    Fail(path_, error);
  }
  SyncDirectory(path_);
}

void AtomicFileWriter::Abandon(int error) {
  close(fd_);
  fd_ = -1;
  RemovePendingFile();
  Fail(path_, error);
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
  AtomicFileWriter writer(path);
  writer.Write(bytes);
  writer.Commit();
}

void RefuseOutputThatIsAnInput(const std::string& output, const std::vector<std::string>& inputs) {
  struct stat written;
  bool output_exists = stat(output.c_str(), &written) == 0;
  std::error_code ignored;
  std::filesystem::path output_path = std::filesystem::weakly_canonical(output, ignored);
  for (const std::string& input : inputs) {
    struct stat read;
    bool same = false;
    if (output_exists && stat(input.c_str(), &read) == 0) {
      same = read.st_dev == written.st_dev && read.st_ino == written.st_ino;
    } else {
      same =
          !output_path.empty() && std::filesystem::weakly_canonical(input, ignored) == output_path;
    }
    if (same) {
      throw std::runtime_error(output + ": this is the input " + input +
                               " itself, which writing would destroy; nothing written: name "
                               "another output file");
    }
  }
}

}  // namespace qm::tool
