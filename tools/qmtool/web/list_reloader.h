#ifndef QM170_TOOLS_QMTOOL_LIST_RELOADER_H_
#define QM170_TOOLS_QMTOOL_LIST_RELOADER_H_

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "web/served_list.h"

namespace qm::tool {

// The list in service, replaced whole when its data file is: a request holds the version it
// started on until it is answered, however often the file changes meanwhile.
class ListInService {
 public:
  // Loads the file at `path` (ServedList::Load throws when it does not load).
  explicit ListInService(std::string path);

  std::shared_ptr<const ServedList> Current() const;

  // Loads the file again when its version changed since it was last looked at, and puts the
  // new list in service. A file that does not load leaves the list as it is; `log` is told
  // why, once for that version. Returns whether the list was replaced.
  bool ReloadIfChanged(const std::function<void(const std::string&)>& log);

 private:
  const std::string path_;
  mutable std::mutex mutex_;
  std::shared_ptr<const ServedList> current_;
  std::optional<FileVersion> last_seen_;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LIST_RELOADER_H_
