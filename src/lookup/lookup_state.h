#ifndef QM170_LOOKUP_LOOKUP_STATE_H_
#define QM170_LOOKUP_LOOKUP_STATE_H_

// What every lookup reads, and where the last one stopped in the index.

#include <string>

#include "datafile/file_system.h"
#include "datafile/header.h"
#include "datafile/index_entry.h"
#include "datafile/layout.h"
#include "datafile/six_bit.h"

namespace qm {

// The issue the program serves and the data file that holds it; fixed after start-up.
struct IssueState {
  int IssueNumber = ServedIssue;
  std::string IssueDate;
  std::string DataFilePath;
  HeaderStrings Header;
  CharBias Bias = 0;
};

// The files and the issue's data file.
struct RouteData {
  FileSystem& Files;
  const IssueState& Issue;
};

// The index record most recently read, by a search, a walk or a browse step, and its entry.
// The next search starts from it: when its entry already has the key, nothing is read.
struct IndexCursor {
  RecordNumber CurrentRecord = 0;
  IndexEntry CurrentEntry;
};

}  // namespace qm

#endif  // QM170_LOOKUP_LOOKUP_STATE_H_
