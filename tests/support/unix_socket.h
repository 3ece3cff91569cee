#ifndef QM170_TESTS_UNIX_SOCKET_H_
#define QM170_TESTS_UNIX_SOCKET_H_

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace qm::test {

// Leaves a Unix socket at `path`: a file system entry that is no file and cannot be opened.
inline void MakeSocket(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string name = path.string();
  ASSERT_LT(name.size(), sizeof address.sun_path);
  name.copy(address.sun_path, name.size());
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << name;
  close(fd);
}

}  // namespace qm::test

#endif  // QM170_TESTS_UNIX_SOCKET_H_
