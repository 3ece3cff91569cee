#ifndef QM170_TOOLS_QMTOOL_WEB_LIST_RELOADER_H_
#define QM170_TOOLS_QMTOOL_WEB_LIST_RELOADER_H_

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "web/served_list.h"

namespace qm::tool {

// Where the service finds its list.
struct ListPlaces {
  std::string Installed;  // the list the service is for, served whenever it loads
  std::string Sample;     // served until the installed list first loads; empty for none
};

// Where the service says what it serves and why: one line each, without an end of line.
using ServiceLog = std::function<void(const std::string&)>;

// The list in service, replaced whole when its data file is: a request holds the version it
// started on until it is answered, however often the file changes meanwhile.
class ListInService {
 public:
  // How long a version that failed to load waits before it is tried again unchanged: a fault
  // such as too many open files passes by itself.
  static constexpr std::chrono::seconds kRetryInterval{5};

  // Loads the installed list or, while it is not there or does not load, the sample; `log` is
  // told which is in service and why. Throws std::runtime_error when neither loads.
  ListInService(ListPlaces places, ServiceLog log);

  std::shared_ptr<const ServedList> Current() const;

  // Looks at the installed list's path and puts a new version in service once it loads whole
  // and stayed the same while it was read. A version is tried once; one that failed is tried
  // again when it changes in any way (its mode too) or kRetryInterval after the last try, and
  // its fault is logged once. `again` loads even the version in service, for text files
  // mended beside it. Returns whether the list was replaced. Called from one thread at a time.
  bool Look(std::chrono::steady_clock::time_point now, bool again = false);

 private:
  // Loads the installed list and logs what came of it; nullptr when it did not load.
  std::shared_ptr<const ServedList> LoadInstalled(const FileVersion& version, bool report,
                                                  std::chrono::steady_clock::time_point now);
  void PutInService(std::shared_ptr<const ServedList> list, const std::string& why);

  const ListPlaces places_;
  const ServiceLog log_;
  // Until the first version goes into service, the latest second in which a server before
  // this one may have put another version into service.
  const time_t started_ = std::time(nullptr);
  mutable std::mutex mutex_;
  std::shared_ptr<const ServedList> current_;
  // What the last look at the installed list's path found, for the next one.
  std::optional<FileVersion> tried_;
  bool failing_ = false;
  std::chrono::steady_clock::time_point failed_at_;
  bool absence_logged_ = false;
};

// Looks at the list every interval on a thread of its own, so that a reload never holds up a
// request, until it is destroyed.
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

  ListInService& list_;
  const std::chrono::milliseconds interval_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool look_now_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_WEB_LIST_RELOADER_H_
