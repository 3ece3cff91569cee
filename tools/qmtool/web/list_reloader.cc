#include "web/list_reloader.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace qm::tool {
namespace {

std::string Counts(const ServedList& list) {
  return "issue " + std::to_string(list.Issue().IssueNumber) + ", " + std::to_string(list.Keys()) +
         " keys";
}

}  // namespace

ListInService::ListInService(ListPlaces places, ServiceLog log)
    : places_(std::move(places)), log_(std::move(log)) {
  const auto now = std::chrono::steady_clock::now();
  std::optional<FileVersion> version = VersionOf(places_.Installed);
  if (places_.Sample.empty()) {
    // Without a sample the list must load now. A file being written meanwhile is read again.
    std::shared_ptr<const ServedList> loaded;
    for (int tries = 0; !loaded && tries < 20; ++tries) {
      if (tries > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      loaded = ServedList::Load(places_.Installed, {.OtherInServiceUntil = started_});
    }
    if (!loaded) throw std::runtime_error(places_.Installed + ": changes as it is read");
    tried_ = loaded->Version();
    PutInService(std::move(loaded), "");
    return;
  }
  std::string why;
  if (!version) {
    why = "there is no list at " + places_.Installed + " yet";
    absence_logged_ = true;
  } else if (std::shared_ptr<const ServedList> installed = LoadInstalled(*version, true, now)) {
    PutInService(std::move(installed), "");
    return;
  } else {
    why = "the list at " + places_.Installed + " does not load";
  }
  std::shared_ptr<const ServedList> sample = ServedList::Load(
      places_.Sample, {.Source = ListSource::kSample, .OtherInServiceUntil = started_});
  if (!sample) throw std::runtime_error(places_.Sample + ": changes as it is read");
  PutInService(std::move(sample), ", the sample: " + why);
}

std::shared_ptr<const ServedList> ListInService::Current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

bool ListInService::Look(std::chrono::steady_clock::time_point now, bool again) {
  std::optional<FileVersion> version = VersionOf(places_.Installed);
  if (!version) {
    if (!absence_logged_) {
      std::shared_ptr<const ServedList> current = Current();
      log_(places_.Installed + " is not there; " + current->Path() + " (" + Counts(*current) +
           ") stays in service");
      absence_logged_ = true;
    }
    tried_.reset();
    failing_ = false;
    return false;
  }
  absence_logged_ = false;
  bool changed = version != tried_;
  bool was_failing = failing_;
  if (!changed && !again && !(failing_ && now - failed_at_ >= kRetryInterval)) return false;
  std::shared_ptr<const ServedList> loaded = LoadInstalled(*version, changed || again, now);
  if (!loaded) return false;
  PutInService(std::move(loaded), changed       ? ", a new version"
                                  : was_failing ? ", which loads now"
                                                : ", read again");
  return true;
}

std::shared_ptr<const ServedList> ListInService::LoadInstalled(
    const FileVersion& version, bool report, std::chrono::steady_clock::time_point now) {
  std::shared_ptr<const ServedList> current = Current();
  std::shared_ptr<const ServedList> loaded;
  try {
    loaded = ServedList::Load(
        places_.Installed, {.Source = ListSource::kInstalled,
                            .OtherInServiceUntil = current ? current->InServiceSince() : started_});
  } catch (const std::exception& error) {
    if (report) {
      log_(std::string(error.what()) + "; " +
           (current ? current->Path() + " (" + Counts(*current) + ")" : "the sample") +
           " stays in service, and the file is tried again when it changes and every " +
           std::to_string(kRetryInterval.count()) + " s");
    }
    tried_ = version;
    failing_ = true;
    failed_at_ = now;
    return nullptr;
  }
  // A file that changed while it was read is looked at again next time, unreported.
  if (!loaded) return nullptr;
  tried_ = loaded->Version();
  failing_ = false;
  return loaded;
}

void ListInService::PutInService(std::shared_ptr<const ServedList> list, const std::string& why) {
  log_(list->Path() + ": " + Counts(*list) + " in service" + why);
  for (const std::string& warning : list->Warnings()) log_(warning);
  std::lock_guard lock(mutex_);
  current_ = std::move(list);
}

ListWatch::ListWatch(ListInService& list, std::chrono::milliseconds interval)
    : list_(list), interval_(interval), thread_([this] { Run(); }) {}

ListWatch::~ListWatch() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void ListWatch::LookNow() {
  {
    std::lock_guard lock(mutex_);
    look_now_ = true;
  }
  wake_.notify_one();
}

void ListWatch::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    wake_.wait_for(lock, interval_, [this] { return stopping_ || look_now_; });
    if (stopping_) break;
    bool again = look_now_;
    look_now_ = false;
    lock.unlock();
    list_.Look(std::chrono::steady_clock::now(), again);
    lock.lock();
  }
}

}  // namespace qm::tool
