#ifndef QM170_LOOKUP_KEY_SEARCH_H_
#define QM170_LOOKUP_KEY_SEARCH_H_

#include <string>
#include <vector>

#include "console/completion.h"
#include "lookup/lookup_state.h"

namespace qm {

// Up to `limit` distinct keys of the index that begin with `prefix`, in index order: a binary
// search to the first key not below the prefix, then a walk forward. Continuation entries
// ("KEY:") belong to their key and are not keys of their own.
std::vector<std::string> FindKeysStartingWith(const RouteData& data, const std::string& prefix,
                                              size_t limit);

// Tab completion from the session's data file, read afresh at every Tab.
class IndexKeyCompleter : public KeyCompleter {
 public:
  explicit IndexKeyCompleter(RouteData data) : data_(data) {}
  std::vector<std::string> KeysStartingWith(const std::string& prefix, size_t limit) override {
    return FindKeysStartingWith(data_, prefix, limit);
  }

 private:
  RouteData data_;
};

}  // namespace qm

#endif  // QM170_LOOKUP_KEY_SEARCH_H_
