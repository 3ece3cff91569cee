#ifndef QM170_TOOLS_QMTOOL_WEB_LIST_RELOADER_H_
#define QM170_TOOLS_QMTOOL_WEB_LIST_RELOADER_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "web/served_list.h"
#include "web/writer_watch.h"

namespace qm::tool {

// Where the service finds its list.
struct ListPlaces {
  std::string Installed;  // the list the service is for, served whenever it loads
  std::string Sample;     // served until the installed list first loads; empty for none
};

// Where the service says what it serves and why: one line each, without an end of line.
using ServiceLog = std::function<void(const std::string&)>;

// Whether the newest files on disk are the ones in service, as /healthz tells a sysop.
enum class ServiceState {
  kOk,        // the installed list in service is the newest on disk, with its text files
  kSettling,  // a file changed, and is taken once its writer is done
  kStale,     // the newest version was refused; the one before stays in service
  kSample,    // the sample stands in: there is no installed list yet
};

struct ServiceHealth {
  ServiceState State = ServiceState::kOk;
  std::string Reason;  // why it is not kOk; empty when it is
};

// The versions taken into service and refused since the start.
struct VersionCounts {
  uint64_t Taken = 0;
  uint64_t Refused = 0;
};

// The list in service, replaced whole when its data file or a text file it shows is: a request
// holds the version it started on until it is answered, however often the files change
// meanwhile.
class ListInService {
 public:
  // How long a version that failed to load waits before it is tried again unchanged: a fault
  // such as too many open files passes by itself.
  static constexpr std::chrono::seconds kRetryInterval{5};
  // How long the files of a version must stay the same (size, modification and status change
  // times, inode) before it is taken: a writer that pauses has not finished.
  static constexpr std::chrono::milliseconds kSettleTime{1000};

  // Loads the installed list or, while it is not there or does not load, the sample; `log` is
  // told which is in service and why. An installed list written less than `settle` ago is
  // waited for until it settles. Throws std::runtime_error when neither loads.
  ListInService(ListPlaces places, ServiceLog log, std::chrono::milliseconds settle = kSettleTime);

  std::shared_ptr<const ServedList> Current() const;
  // A number that changes with each version put in service, read without a lock, so that a
  // reader holding a version sees at the cost of one load whether it is still the one in service;
  // and the version in service with its number.
  uint64_t Generation() const { return generation_.load(std::memory_order_acquire); }
  std::shared_ptr<const ServedList> Current(uint64_t& generation) const;
  ServiceHealth Health() const;
  VersionCounts Versions() const;
  // The files whose change is a new version: the installed list, the digest beside it, and the
  // text files of the installed list in service.
  std::vector<std::string> WatchedPaths() const;

  // Looks at the installed list's files and puts a new version in service once they stayed the
  // same for the settle time, `writing` is false (no writer has a file open), and the list
  // loads whole and stayed the same while it was read. A version is tried once; one that
  // failed is tried again when it changes in any way (its mode too) or kRetryInterval after
  // the last try, and its fault is logged once. `again` loads even the version in service, once
  // it is settled. Returns whether the list was replaced. Called from one thread at a time.
  bool Look(std::chrono::steady_clock::time_point now, bool again = false, bool writing = false);
  // When a change seen by the last look settles, for the next look; nullopt when none waits.
  std::optional<std::chrono::steady_clock::time_point> SettlesAt() const;

 private:
  // The versions of the files that make one version of the service's list, in the order of
  // WatchedPaths(); nullopt for a file that is not there.
  using DiskVersions = std::vector<std::optional<FileVersion>>;

  DiskVersions VersionsOnDisk() const;
  // Loads the installed list and logs what came of it; nullptr when it did not load.
  std::shared_ptr<const ServedList> LoadInstalled(const DiskVersions& versions, bool report,
                                                  std::chrono::steady_clock::time_point now);
  void PutInService(std::shared_ptr<const ServedList> list, const std::string& why);
  // What the files' state is when no change waits to settle.
  ServiceHealth SettledHealth() const;
  void SetHealth(ServiceHealth health);

  const ListPlaces places_;
  const ServiceLog log_;
  const std::chrono::milliseconds settle_;
  // Until the first version goes into service, the latest second in which a server before
  // this one may have put another version into service.
  const time_t started_ = std::time(nullptr);
  mutable std::mutex mutex_;
  std::shared_ptr<const ServedList> current_;
  std::atomic<uint64_t> generation_ = 0;  // changed with current_, under the lock
  ServiceHealth health_;
  std::atomic<uint64_t> taken_ = 0;
  std::atomic<uint64_t> refused_ = 0;
  // What the last look found, and since when, for the settle time.
  DiskVersions seen_;
  std::chrono::steady_clock::time_point seen_since_;
  // What the last load tried.
  DiskVersions tried_;
  bool read_again_ = false;
  bool failing_ = false;
  std::string failure_;
  std::chrono::steady_clock::time_point failed_at_;
  bool absence_logged_ = false;
};

// Looks at the list on a thread of its own, so that a reload never holds up a request, until it
// is destroyed: every interval, and at once when inotify tells of a change to a file of the
// list, which it also tells apart from a file whose writer is still at work.
class ListWatch {
 public:
  ListWatch(ListInService& list, std::chrono::milliseconds interval);
  ~ListWatch();
  ListWatch(const ListWatch&) = delete;
  ListWatch& operator=(const ListWatch&) = delete;

  // Looks at once, and loads the file even when its version is the one in service (SIGHUP).
  void LookNow();

 private:
  void Run();
  void Wake();

  ListInService& list_;
  const std::chrono::milliseconds interval_;
  WriterWatch writers_;
  const int wake_fd_;  // an eventfd that LookNow and the destructor write to
  std::atomic<bool> look_now_ = false;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_WEB_LIST_RELOADER_H_
