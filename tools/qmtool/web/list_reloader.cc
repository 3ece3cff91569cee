/*
 * Decides which version of a list's files is served and swaps it in whole. A look stamps the
 * watched files, compares the stamps with those of the last look (have they settled?) and of the
 * last load (are they new?), then loads and publishes the list or records why the older one stays.
 * Other threads read the list and the health under mutex_ and the counters as atomics; the rest of
 * the changing state has no lock and belongs to the one thread that looks. Once a ListWatch exists
 * that is its thread, which sleeps in poll until a timer, a wake or a file event.
 */
#include "web/list_reloader.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "list/text_files.h"
#include "web/list_digest.h"

namespace qm::tool {
namespace {

std::string Counts(const ServedList& list) {
  return "issue " + std::to_string(list.Issue().IssueNumber) + ", " + std::to_string(list.Keys()) +
         " keys";
}

// The versions of an installed list's files as it read them, in the order of WatchedPaths().
std::vector<std::optional<FileVersion>> VersionsAsRead(const ServedList& list) {
  std::vector<std::optional<FileVersion>> versions{list.Version(), list.DigestVersion()};
  for (const auto& [key, file] : list.TextFiles()) versions.push_back(file.Version);
  return versions;
}

// Waits until the file at `path` was last written `settle` ago: a writer that had it open
// before the service looked may not be done with it.
void WaitUntilSettled(const std::string& path, std::chrono::milliseconds settle) {
  using std::chrono::system_clock;
  // Bounds the wait for a file that is written to without end: a settle time of 1000 ms gives up
  // after about 10 s, and one of 0 skips the loop.
  const auto deadline = std::chrono::steady_clock::now() + 10 * settle;
  while (std::chrono::steady_clock::now() < deadline) {
    std::optional<FileVersion> version = VersionOf(path);
    if (!version) return;
    auto written = system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
        std::chrono::seconds(version->Modified.tv_sec) +
        std::chrono::nanoseconds(version->Modified.tv_nsec)));
    // File times are wall-clock times, so the age is taken from system_clock, while the deadline
    // above uses the steady clock, which nobody can set back.
    auto age = system_clock::now() - written;
    if (age >= settle) return;
    // A time ahead of the clock says nothing: the file must then stay the same a while.
    std::this_thread::sleep_for(age < system_clock::duration::zero() ? settle : settle - age);
    if (age < system_clock::duration::zero() && VersionOf(path) == version) return;
  }
}

}  // namespace

ListInService::ListInService(ListPlaces places, ServiceLog log, std::chrono::milliseconds settle)
    : places_(std::move(places)), log_(std::move(log)), settle_(settle) {
  WaitUntilSettled(places_.Installed, settle_);
  const auto now = std::chrono::steady_clock::now();
  std::optional<FileVersion> version = VersionOf(places_.Installed);
  if (places_.Sample.empty()) {
    // Without a sample the list must load now. A file being written meanwhile is read again.
    std::shared_ptr<const ServedList> loaded;
    // Only a null result, a file that changed as it was read, is tried again, with up to 19 pauses
    // of 50 ms. An exception from Load leaves the constructor at once.
    for (int tries = 0; !loaded && tries < 20; ++tries) {
      if (tries > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      loaded = ServedList::Load(places_.Installed, {.OtherInServiceUntil = started_});
    }
    if (!loaded) throw std::runtime_error(places_.Installed + ": changes as it is read");
    PutInService(std::move(loaded), "");
    return;
  }
  std::string why;
  if (!version) {
    why = "there is no list at " + places_.Installed + " yet";
    // The reason goes into the log with the sample, so the first look must not report the absence
    // a second time.
    absence_logged_ = true;
  } else if (std::shared_ptr<const ServedList> installed =
                 LoadInstalled(VersionsOnDisk(), true, now)) {
    PutInService(std::move(installed), "");
    return;
  } else {
    why = "the list at " + places_.Installed + " does not load";
  }
  std::shared_ptr<const ServedList> sample = ServedList::Load(
      places_.Sample, {.Source = ListSource::kSample, .OtherInServiceUntil = started_});
  if (!sample) throw std::runtime_error(places_.Sample + ": changes as it is read");
  PutInService(std::move(sample), ", the sample: " + why);
  seen_ = tried_ = VersionsOnDisk();
  SetHealth(SettledHealth());
}

std::shared_ptr<const ServedList> ListInService::Current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

// Both are read under the lock that PutInService changes them under, so the number belongs to the
// version returned.
std::shared_ptr<const ServedList> ListInService::Current(uint64_t& generation) const {
  std::lock_guard lock(mutex_);
  generation = generation_.load(std::memory_order_relaxed);
  return current_;
}

ServiceHealth ListInService::Health() const {
  std::lock_guard lock(mutex_);
  return health_;
}

VersionCounts ListInService::Versions() const {
  return {taken_.load(std::memory_order_relaxed), refused_.load(std::memory_order_relaxed)};
}

// The data file comes first, which Look and SettledHealth rely on when they take front(). The text
// files depend on the list in service, so the result can change length after a reload.
std::vector<std::string> ListInService::WatchedPaths() const {
  std::vector<std::string> paths{places_.Installed, DigestPathOf(places_.Installed)};
  std::shared_ptr<const ServedList> current = Current();
  if (current && current->Source() == ListSource::kInstalled) {
    for (const auto& [key, file] : current->TextFiles()) paths.push_back(file.Path);
  }
  return paths;
}

ListInService::DiskVersions ListInService::VersionsOnDisk() const {
  DiskVersions versions;
  for (const std::string& path : WatchedPaths()) versions.push_back(VersionOf(path));
  return versions;
}

// A pending re-read counts as waiting too. The time returned may already have passed, for instance
// while a writer keeps a file open.
std::optional<std::chrono::steady_clock::time_point> ListInService::SettlesAt() const {
  if (seen_ == tried_ && !read_again_) return std::nullopt;
  return seen_since_ + settle_;
}

bool ListInService::Look(std::chrono::steady_clock::time_point now, bool again, bool writing) {
  if (again) read_again_ = true;
  DiskVersions versions = VersionsOnDisk();
  // The settle time runs from the look that noticed the latest difference: with 1000 ms,
  // differences noticed at 0 and at 800 ms hold the version back until 1800 ms.
  if (versions != seen_) {
    seen_ = versions;
    seen_since_ = now;
  }
  if (!versions.front()) {
    if (!absence_logged_) {
      std::shared_ptr<const ServedList> current = Current();
      log_(places_.Installed + " is not there; " + current->Path() + " (" + Counts(*current) +
           ") stays in service");
      absence_logged_ = true;
    }
    // Recording the absence as tried leaves nothing to settle, and makes the file count as changed
    // when it comes back, even with its old stamps.
    tried_ = versions;
    failing_ = false;
    read_again_ = false;
    SetHealth(SettledHealth());
    return false;
  }
  absence_logged_ = false;
  // Compared with the last load, not the last look: a version already seen while it settled still
  // has to be loaded.
  bool changed = versions != tried_;
  bool retry_due = failing_ && now - failed_at_ >= kRetryInterval;
  if (!changed && !read_again_ && !retry_due) {
    SetHealth(SettledHealth());
    return false;
  }
  // Returning here keeps read_again_ set, so a request that comes too early is met by a later
  // look. A re-read or retry of unchanged files leaves the health as it was.
  if (writing || now - seen_since_ < settle_) {
    if (changed) {
      SetHealth({ServiceState::kSettling,
                 writing
                     ? "a file of the list is open for writing: " + std::string(places_.Installed) +
                           " is taken once its writer is done"
                     : "a file of the list changed less than " + std::to_string(settle_.count()) +
                           " ms ago: " + places_.Installed + " is taken once it stays the same"});
    }
    return false;
  }
  bool new_file = tried_.empty() || versions.front() != tried_.front();
  // Saved before LoadInstalled clears failing_, for the choice of log text below.
  bool was_failing = failing_;
  bool read_again = std::exchange(read_again_, false);
  // A timed retry of unchanged files passes false, so its failure is neither logged nor counted
  // again.
  std::shared_ptr<const ServedList> loaded = LoadInstalled(versions, changed || read_again, now);
  if (!loaded) {
    SetHealth(SettledHealth());
    return false;
  }
  PutInService(std::move(loaded), new_file      ? ", a new version"
                                  : was_failing ? ", which loads now"
                                                : ", read again");
  return true;
}

std::shared_ptr<const ServedList> ListInService::LoadInstalled(
    const DiskVersions& versions, bool report, std::chrono::steady_clock::time_point now) {
  std::shared_ptr<const ServedList> current = Current();
  std::shared_ptr<const ServedList> loaded;
  try {
    loaded = ServedList::Load(
        places_.Installed, {.Source = ListSource::kInstalled,
                            .OtherInServiceUntil = current ? current->InServiceSince() : started_});
  } catch (const std::exception& error) {
    if (report) {
      refused_.fetch_add(1, std::memory_order_relaxed);
      log_(std::string(error.what()) + "; " +
           (current ? current->Path() + " (" + Counts(*current) + ")" : "the sample") +
           " stays in service, and the file is tried again when it changes and every " +
           std::to_string(kRetryInterval.count()) + " s");
    }
    // These are the stamps from before the load, so a file mended during the failed load still
    // differs at the next look.
    tried_ = versions;
    failing_ = true;
    failure_ = error.what();
    failed_at_ = now;
    return nullptr;
  }
  // A file that changed while it was read is looked at again next time, unreported.
  if (!loaded) return nullptr;
  failing_ = false;
  return loaded;
}

void ListInService::PutInService(std::shared_ptr<const ServedList> list, const std::string& why) {
  log_(list->Path() + ": " + Counts(*list) + " in service" + why);
  for (const std::string& warning : list->Warnings()) log_(warning);
  taken_.fetch_add(1, std::memory_order_relaxed);
  // Read before the list is moved from below.
  bool installed = list->Source() == ListSource::kInstalled;
  {
    std::lock_guard lock(mutex_);
    current_ = std::move(list);
    // Raised under the lock together with current_; the release pairs with the acquire in
    // Generation().
    generation_.fetch_add(1, std::memory_order_release);
  }
  if (!installed) return;
  // What the list read, so that a file changed since is another version.
  seen_ = tried_ = VersionsAsRead(*Current());
  SetHealth(SettledHealth());
}

ServiceHealth ListInService::SettledHealth() const {
  std::shared_ptr<const ServedList> current = Current();
  bool there = !tried_.empty() && tried_.front();
  // Tested first, so that an installed list that is there but does not load is reported as stale
  // even while the sample is served.
  if (failing_) return {ServiceState::kStale, failure_};
  if (!there && current->Source() == ListSource::kSample)
    return {ServiceState::kSample, "there is no list at " + places_.Installed + " yet"};
  if (!there) return {ServiceState::kStale, places_.Installed + " is not there"};
  return {};
}

void ListInService::SetHealth(ServiceHealth health) {
  // Told to anyone who asks: the files by their names alone, without where the server keeps
  // them.
  const std::string directory = TextDirectoryOf(places_.Installed) + "/";
  // The appended slash keeps the text sought from being empty, so each pass shortens the reason
  // and the loop ends. With "/srv/", "/srv/QM170.OVL is not there" becomes "QM170.OVL is not
  // there".
  for (size_t at; (at = health.Reason.find(directory)) != std::string::npos;)
    health.Reason.erase(at, directory.size());
  std::lock_guard lock(mutex_);
  health_ = std::move(health);
}

ListWatch::ListWatch(ListInService& list, std::chrono::milliseconds interval)
    : list_(list),
      interval_(interval),
      writers_(TextDirectoryOf(list.WatchedPaths().front())),
      wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (wake_fd_ < 0) throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
  writers_.Follow(list_.WatchedPaths());
  // Started last, because Run uses the descriptors and the followed paths at once. The list must
  // outlive this object.
  thread_ = std::thread([this] { Run(); });
}

ListWatch::~ListWatch() {
  // The flag is set before the wake so that the woken thread sees it, and the descriptor is closed
  // only after the join, when Run can no longer use it.
  stopping_ = true;
  Wake();
  thread_.join();
  close(wake_fd_);
}

void ListWatch::Wake() {
  uint64_t one = 1;
  // A full counter already wakes the thread.
  [[maybe_unused]] ssize_t written = write(wake_fd_, &one, sizeof one);
}

void ListWatch::LookNow() {
  look_now_ = true;
  Wake();
}

void ListWatch::Run() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point next_look = Clock::now() + interval_;
  while (!stopping_) {
    Clock::time_point now = Clock::now();
    // Rounded up, since 0.4 ms cut to 0 would make poll spin until the time came. The max keeps a
    // late look from giving a negative timeout, which poll takes as forever.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(next_look - now, {}));
    std::array<pollfd, 2> waiting{pollfd{wake_fd_, POLLIN, 0},
                                  pollfd{writers_.Descriptor(), POLLIN, 0}};
    poll(waiting.data(), waiting.size(), static_cast<int>(wait.count()));
    if (stopping_) break;
    uint64_t wakes;
    // Resets the counter, or poll would return at once from then on. The descriptor does not
    // block, so this fails harmlessly when something else ended the wait.
    [[maybe_unused]] ssize_t read_bytes = read(wake_fd_, &wakes, sizeof wakes);
    bool news = writers_.Take();
    // Cleared before the look, so that a LookNow during it brings about another.
    bool again = look_now_.exchange(false);
    now = Clock::now();
    if (!news && !again && now < next_look) continue;
    list_.Look(now, again, writers_.Writing());
    // The look may have put a list with other text files in service.
    writers_.Follow(list_.WatchedPaths());
    next_look = now + interval_;
    // A change seen is looked at again as soon as it may have settled.
    if (std::optional<Clock::time_point> settles = list_.SettlesAt(); settles && *settles > now)
      next_look = std::min(next_look, *settles);
  }
}

}  // namespace qm::tool
