#ifndef QM170_TOOLS_QMTOOL_COMMON_ATOMIC_FILE_H_
#define QM170_TOOLS_QMTOOL_COMMON_ATOMIC_FILE_H_

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace qm::tool {

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so a failure
// leaves any old file whole; file and directory are synced before it returns. The new file
// gets the mode of the file it replaces, or else the mode the umask gives a new file. The
// temporary file is removed when the write fails and when a signal ends the run during it:
// any signal whose default action ends the process, the real-time ones and those that dump
// core included (the core is still made), but SIGKILL and SIGSTOP, which cannot be caught, and
// SIGPIPE, which qmtool ignores. A signal ignored when the write begins stays ignored.
// Throws std::runtime_error naming the path and the reason, before anything is written when
// `path` is something other than a regular file.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// The same write for output made piece by piece: the temporary file is created at once, takes
// each Write, and Commit() puts it in place; without Commit() it is removed. One at a time in a
// run, since the signal handler keeps one pending path.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(const std::string& path);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void Write(std::string_view bytes);
  void Commit();

 private:
  [[noreturn]] void Abandon(int error);

  std::string path_;
  int fd_ = -1;
  mode_t mode_ = 0;
};

// Throws std::runtime_error when `output` exists and is not a regular file: writing would
// replace a device, FIFO, socket, directory or symbolic link with a file.
void RefuseOutputThatIsNoFile(const std::string& output);

// Throws std::runtime_error when `output` is the same file as one of `inputs` (the same device
// and inode, whatever the spelling or symlinks in between; the same path after symlinks when
// either is not there yet), before anything is written.
void RefuseOutputThatIsAnInput(const std::string& output, const std::vector<std::string>& inputs);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_COMMON_ATOMIC_FILE_H_
