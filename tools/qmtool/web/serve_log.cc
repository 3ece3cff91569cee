#include "web/serve_log.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>
#include <utility>

#include "common/plural.h"

namespace qm::tool {
namespace {

// How long the thread waits for the descriptor before it looks whether the log stops.
constexpr int kPollMilliseconds = 100;

uint64_t LinesIn(std::string_view text) {
  return static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

ServeLog::ServeLog(int fd, size_t queued_bytes)
    : fd_(fd), queued_bytes_(queued_bytes), thread_([this] { Run(); }) {}

ServeLog::~ServeLog() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void ServeLog::Line(const std::string& line) {
  {
    std::lock_guard lock(mutex_);
    if (queued_.size() + line.size() + 1 > queued_bytes_) {
      ++unreported_;
      ++lost_;
      return;
    }
    // The lines lost are counted where they would have been.
    if (unreported_ > 0) QueueCount(std::exchange(unreported_, 0));
    queued_ += line;
    queued_ += '\n';
  }
  wake_.notify_one();
}

void ServeLog::Flush() {
  std::unique_lock lock(mutex_);
  written_.wait(lock, [this] { return queued_.empty() && !writing_; });
}

uint64_t ServeLog::LostLines() {
  std::lock_guard lock(mutex_);
  return lost_;
}

void ServeLog::QueueCount(uint64_t lost) {
  counts_.push_back({queued_.size(), lost});
  queued_ += "qmtool serve: " + Counted(lost, "log line", "log lines") + " could not be written\n";
}

void ServeLog::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
    if (queued_.empty()) break;
    std::string text = std::exchange(queued_, {});
    std::vector<LostCount> counts = std::exchange(counts_, {});
    writing_ = true;
    lock.unlock();
    size_t written = WriteWhenTaken(text);
    lock.lock();
    writing_ = false;
    if (written < text.size()) {
      // The lines not written whole, and the lines that the counts among them stand for, are
      // counted before the lines queued meanwhile, which came after them.
      uint64_t lost = LinesIn(std::string_view(text).substr(written));
      uint64_t counted = 0;
      for (const LostCount& count : counts) {
        if (text.find('\n', count.Offset) < written) continue;
        counted += count.Lines;
        --lost;
      }
      lost_ += lost;
      unreported_ += lost + counted;
      if (!queued_.empty()) {
        // Said before the lines queued meanwhile, which came after the lost ones.
        std::string later = std::exchange(queued_, {});
        std::vector<LostCount> later_counts = std::exchange(counts_, {});
        QueueCount(std::exchange(unreported_, 0));
        for (LostCount& count : later_counts) count.Offset += queued_.size();
        queued_ += later;
        counts_.insert(counts_.end(), later_counts.begin(), later_counts.end());
      }
    }
    written_.notify_all();
  }
  written_.notify_all();
}

size_t ServeLog::WriteWhenTaken(const std::string& text) {
  size_t written = 0;
  while (written < text.size()) {
    pollfd ready{.fd = fd_, .events = POLLOUT, .revents = 0};
    int polled = poll(&ready, 1, kPollMilliseconds);
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      continue;
    }
    if (polled < 0 || (ready.revents & (POLLERR | POLLNVAL)) != 0) break;
    // No more than a pipe takes at once without waiting, once it says it takes anything.
    ssize_t n =
        write(fd_, text.data() + written, std::min<size_t>(text.size() - written, PIPE_BUF));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  return written;
}

}  // namespace qm::tool
