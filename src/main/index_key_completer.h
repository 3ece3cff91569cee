#ifndef QM170_MAIN_INDEX_KEY_COMPLETER_H_
#define QM170_MAIN_INDEX_KEY_COMPLETER_H_

// Tab completion of callsigns at the query prompt, from the index.

#include <string>
#include <vector>

#include "console/completion.h"
#include "datafile/query_file_system.h"
#include "lookup/key_search.h"

namespace qm {

// Completes from the session's data file, opened afresh at every Tab and once for it.
class IndexKeyCompleter : public KeyCompleter {
 public:
  IndexKeyCompleter(FileSystem& files, const IssueState& issue) : files_(files), issue_(issue) {}
  std::vector<std::string> KeysStartingWith(const std::string& prefix, size_t limit) override {
    QueryFileSystem once(files_);
    return FindKeysStartingWith(RouteData{once, issue_}, prefix, limit);
  }

 private:
  FileSystem& files_;
  const IssueState& issue_;
};

}  // namespace qm

#endif  // QM170_MAIN_INDEX_KEY_COMPLETER_H_
