#ifndef QM170_TOOLS_QMTOOL_WEB_SERVE_LOG_H_
#define QM170_TOOLS_QMTOOL_WEB_SERVE_LOG_H_

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qm::tool {

// The server's log on a descriptor (standard error), written by a thread of its own, so that
// no request ever waits on it: a log that cannot take lines (a pipe nobody reads, a terminal
// held by Ctrl-S) fills a bounded queue, the lines beyond it are dropped and counted, and the
// count is logged once the log takes lines again. So are the lines that cannot be written at
// all (a pipe whose reader went away, a full disk). Lines of several threads never mix.
class ServeLog {
 public:
  // What the queue holds at most while the log takes nothing.
  static constexpr size_t kQueuedBytes = 256 << 10;

  explicit ServeLog(int fd, size_t queued_bytes = kQueuedBytes);
  // Writes what the log takes at once and ends the thread, never waiting long on the
  // descriptor: a server told to stop stops, however its log is read.
  ~ServeLog();
  ServeLog(const ServeLog&) = delete;
  ServeLog& operator=(const ServeLog&) = delete;

  // Queues `line`, or counts it lost when the queue is full; never waits on the descriptor.
  void Line(const std::string& line);
  // Waits until every line given so far is written or counted lost.
  void Flush();
  // The lines lost since the log began.
  uint64_t LostLines();

 private:
  // A line of queued_ that says how many lines were lost before it.
  struct LostCount {
    size_t Offset;
    uint64_t Lines;
  };

  void QueueCount(uint64_t lost);
  void Run();
  // Writes `text` whenever the descriptor takes it; returns how much of it was written, all
  // of it unless the descriptor failed or the log stops while the descriptor takes nothing.
  size_t WriteWhenTaken(const std::string& text);

  const int fd_;
  const size_t queued_bytes_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable written_;
  std::string queued_;  // whole lines, each with its end of line
  std::vector<LostCount> counts_;
  uint64_t unreported_ = 0;  // lines lost since the last count was queued
  uint64_t lost_ = 0;
  bool writing_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_WEB_SERVE_LOG_H_
