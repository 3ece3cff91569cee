#ifndef QM170_TOOLS_QMTOOL_WEB_SERVE_LOG_H_
#define QM170_TOOLS_QMTOOL_WEB_SERVE_LOG_H_

#include <atomic>
#include <cstdint>
#include <string>

namespace qm::tool {

// The server's log on a descriptor (standard error): each line in one write, so that lines of
// several threads never mix. A line that cannot be written (a pipe whose reader went away, a
// full disk) is counted and the server goes on; the count is logged before the next line that
// can be written.
class ServeLog {
 public:
  explicit ServeLog(int fd) : fd_(fd) {}
  ServeLog(const ServeLog&) = delete;
  ServeLog& operator=(const ServeLog&) = delete;

  void Line(const std::string& line);

 private:
  const int fd_;
  std::atomic<uint64_t> dropped_ = 0;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_WEB_SERVE_LOG_H_
