#ifndef QM170_TOOLS_QMTOOL_WEB_WRITER_WATCH_H_
#define QM170_TOOLS_QMTOOL_WEB_WRITER_WATCH_H_

#include <sys/types.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace qm::tool {

// What the kernel's inotify tells of a few files of one directory: which are open for writing
// (written to, and not yet closed by their writer) and when any of them changes, is renamed
// into place or goes. Where inotify cannot serve (a network or overlay file system, no inotify
// left within the watch limits, a file that is a symbolic link) it tells nothing of that file,
// and the caller's looks at the files' versions alone decide.
class WriterWatch {
 public:
  explicit WriterWatch(const std::string& directory);
  ~WriterWatch();
  WriterWatch(const WriterWatch&) = delete;
  WriterWatch& operator=(const WriterWatch&) = delete;

  // The descriptor to wait on for news; -1 when inotify cannot serve the directory.
  int Descriptor() const { return fd_; }
  // Follows these files from now on, those of the directory; the others are left to the
  // caller's looks. Called after each look, since a rename puts another file at a path.
  void Follow(const std::vector<std::string>& paths);
  // Reads the news waiting, without waiting; returns whether any was of a followed file.
  bool Take();
  // Whether a followed file was written to and its writer has not closed it yet.
  bool Writing() const { return !writing_.empty(); }

 private:
  struct Followed {
    int Watch = -1;
    ino_t Inode = 0;
  };

  void Forget(const std::string& name);
  void GiveUp();

  const std::string directory_;
  int fd_ = -1;
  int directory_watch_ = -1;
  std::map<std::string, Followed> followed_;  // by name in the directory
  std::map<int, std::string> names_;          // by watch
  std::set<std::string> writing_;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_WEB_WRITER_WATCH_H_
