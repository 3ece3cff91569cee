#ifndef QM170_TESTS_SUPPORT_TAKEN_FOR_DEVICE_H_
#define QM170_TESTS_SUPPORT_TAKEN_FOR_DEVICE_H_

#include <sys/stat.h>

#include <string>
#include <utility>

#include "datafile/file_system.h"

namespace qm::test {

// A stand-in for fstat(2) that reports the file at `path` as a device of `type` (S_IFBLK or
// S_IFCHR) and every other file as it is: a plain file taken for a device, so that the refusal
// of devices is tested without making or opening one. The file is known by its inode, so a
// name that reaches it by another way (another letter case, a link) is taken for it too.
inline FileStatus TakenForDevice(std::string path, mode_t type) {
  return [path = std::move(path), type](int fd, struct stat* info) {
    if (fstat(fd, info) != 0) return -1;
    struct stat named;
    if (stat(path.c_str(), &named) == 0 && named.st_dev == info->st_dev &&
        named.st_ino == info->st_ino) {
      info->st_mode = type | (info->st_mode & 07777);
    }
    return 0;
  };
}

}  // namespace qm::test

#endif  // QM170_TESTS_SUPPORT_TAKEN_FOR_DEVICE_H_
