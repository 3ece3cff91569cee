/*
 * Uses inotify to know which files of one directory are in the middle of being written. Follow
 * sets the files to watch and can be called again with a changed list; Take drains the queued
 * events without blocking and updates writing_, which holds a name from a modification until a
 * writer closes the file. names_ leads from a watch number back to a name in followed_, so the two
 * must change together. While fd_ is negative, Follow and Take do nothing.
 */
#include "web/writer_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "list/text_files.h"

namespace qm::tool {
namespace {

// File systems whose changes made elsewhere (another client, a lower layer) inotify does not
// see.
bool InotifySeesAllChanges(const std::string& directory) {
  struct statfs info {};
  // A file system that cannot be identified counts as blind.
  if (statfs(directory.c_str(), &info) != 0) return false;
  constexpr std::array<unsigned long, 10> kBlind = {
      0x6969,      // NFS
      0x517B,      // SMB
      0xFF534D42,  // CIFS
      0xFE534D42,  // SMB2
      0x65735546,  // FUSE
      0x794C7630,  // overlay
      0x00C36400,  // Ceph
      0x5346414F,  // AFS
      0x01021997,  // 9P
      0x47504653,  // GPFS
  };
  return std::find(kBlind.begin(), kBlind.end(), static_cast<unsigned long>(info.f_type)) ==
         kBlind.end();
}

}  // namespace

WriterWatch::WriterWatch(const std::string& directory) : directory_(directory) {
  if (!InotifySeesAllChanges(directory_)) return;
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return;
  directory_watch_ = inotify_add_watch(fd_, directory_.c_str(),
                                       IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                           IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
  if (directory_watch_ < 0) GiveUp();
}

WriterWatch::~WriterWatch() {
  if (fd_ >= 0) close(fd_);
}

// Closing the descriptor drops its watches too, so none is removed singly. The negative fd_ also
// keeps the destructor from closing it twice.
void WriterWatch::GiveUp() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  followed_.clear();
  names_.clear();
  writing_.clear();
}

void WriterWatch::Forget(const std::string& name) {
  auto it = followed_.find(name);
  if (it == followed_.end()) return;
  if (it->second.Watch >= 0) {
    inotify_rm_watch(fd_, it->second.Watch);
    // Removing a watch queues an IN_IGNORED event; with the number gone from names_, Take passes
    // over it.
    names_.erase(it->second.Watch);
  }
  followed_.erase(it);
  writing_.erase(name);
}

void WriterWatch::Follow(const std::vector<std::string>& paths) {
  if (fd_ < 0) return;
  std::set<std::string> names;
  for (const std::string& path : paths) {
    if (TextDirectoryOf(path) != directory_) continue;
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    names.insert(name);
    struct stat info {};
    // A symbolic link's target may change anywhere: that file is left to the looks.
    bool regular = lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    Followed& followed = followed_[name];
    // An unchanged inode keeps its watch and its mark in writing_; a file renamed over the name
    // has another inode and starts afresh.
    if (regular && followed.Watch >= 0 && followed.Inode == info.st_ino) continue;
    if (followed.Watch >= 0) {
      inotify_rm_watch(fd_, followed.Watch);
      names_.erase(followed.Watch);
      followed.Watch = -1;
    }
    writing_.erase(name);
    if (!regular) continue;
    // Beyond the watch limit the file is left to the looks.
    followed.Watch =
        inotify_add_watch(fd_, path.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_DONT_FOLLOW);
    followed.Inode = info.st_ino;
    if (followed.Watch >= 0) names_[followed.Watch] = name;
  }
  // Forget erases from followed_, which would invalidate the iterator of a loop over it, so the
  // names are collected first.
  std::vector<std::string> gone;
  for (const auto& [name, followed] : followed_)
    if (!names.contains(name)) gone.push_back(name);
  for (const std::string& name : gone) Forget(name);
}

bool WriterWatch::Take() {
  if (fd_ < 0) return false;
  bool news = false;
  alignas(inotify_event) char buffer[16 << 10];
  for (;;) {
    ssize_t length = read(fd_, buffer, sizeof buffer);
    if (length <= 0) break;
    for (char* at = buffer; at < buffer + length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      // Stepping on before the event is handled lets the continue below reach the next one.
      at += sizeof(inotify_event) + event->len;
      if (event->mask & IN_Q_OVERFLOW) {
        // Events were lost: who writes is not known, and the looks decide alone.
        writing_.clear();
        news = true;
      } else if (event->wd == directory_watch_) {
        if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
          // This closes fd_, so the rest of the buffer is dropped and no further read may follow.
          GiveUp();
          return true;
        }
        std::string name = event->len > 0 ? std::string(event->name) : std::string();
        if (!followed_.contains(name)) continue;
        // Another file at the name: what was written to the one before no longer counts.
        writing_.erase(name);
        news = true;
      } else if (auto it = names_.find(event->wd); it != names_.end()) {
        // The kernel has already ended this watch, as after a deletion; -1 makes the next Follow
        // add a new one.
        if (event->mask & IN_IGNORED) {
          writing_.erase(it->second);
          followed_[it->second].Watch = -1;
          names_.erase(it);
        } else if (event->mask & IN_MODIFY) {
          // Two modifications and a close put the name in once, then take it out.
          writing_.insert(it->second);
        } else if (event->mask & IN_CLOSE_WRITE) {
          writing_.erase(it->second);
        }
        news = true;
      }
    }
  }
  return news;
}

}  // namespace qm::tool
