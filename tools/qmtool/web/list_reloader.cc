/*
 * Keeps the last good list behind a shared pointer and swaps in a newly loaded one. Loading
 * happens outside the mutex, which is held just to copy or replace the pointer, so a request never
 * waits for a file to be read.
 */
#include "web/list_reloader.h"

#include <stdexcept>

namespace qm::tool {

// The members are initialised in the order they are declared, so path_ is set before Load reads it
// and current_ before its version is taken.
ListInService::ListInService(std::string path)
    : path_(std::move(path)), current_(ServedList::Load(path_)), last_seen_(current_->Version()) {}

std::shared_ptr<const ServedList> ListInService::Current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

bool ListInService::ReloadIfChanged(const std::function<void(const std::string&)>& log) {
  std::optional<FileVersion> version = VersionOf(path_);
  if (version == last_seen_) return false;
  // Remembered before the load is tried, so that a failing version is not tried again at the next
  // look.
  last_seen_ = version;
  if (!version) {
    log(path_ + " cannot be looked at; the list loaded before stays in service");
    return false;
  }
  std::shared_ptr<const ServedList> loaded;
  try {
    loaded = ServedList::Load(path_);
  } catch (const std::exception& error) {
    log(std::string(error.what()) + "; the list loaded before stays in service");
    return false;
  }
  for (const std::string& warning : loaded->Warnings()) log(warning);
  // What was loaded is looked at next time, should the file have changed while it was read.
  last_seen_ = loaded->Version();
  std::lock_guard lock(mutex_);
  current_ = std::move(loaded);
  return true;
}

}  // namespace qm::tool
