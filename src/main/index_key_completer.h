#ifndef QM170_MAIN_INDEX_KEY_COMPLETER_H_
#define QM170_MAIN_INDEX_KEY_COMPLETER_H_

// Tab completion of callsigns at the query prompt, from the index.

#include <string>
#include <vector>

#include "console/completion.h"
#include "lookup/key_search.h"

namespace qm {

// Completes from the session's data file, read afresh at every Tab.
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

#endif  // QM170_MAIN_INDEX_KEY_COMPLETER_H_
