#ifndef QM170_LOOKUP_LOOKUP_STATE_H_
#define QM170_LOOKUP_LOOKUP_STATE_H_

#include <string>

#include "datafile/file_system.h"
#include "datafile/header.h"
#include "datafile/layout.h"
#include "datafile/six_bit.h"

namespace qm {

// The issue the program serves and the data file that holds it; fixed after start-up.
struct IssueState {
  std::string IssueNumber = "170";
  std::string IssueDate;
  std::string DataFilePath;
  HeaderStrings Header;
  CharBias Bias = 0;
};

// Where the last search, display or browse step stopped; carried from one query to the next.
struct LookupState {
  RecordNumber CurrentRecord = 0;
  IndexEntry CurrentEntry;
  bool NotFound = false;
  std::string RouteText;
};

// What every lookup reads: the files and the issue's data file.
struct RouteData {
  FileSystem& files;
  const IssueState& issue;
};

}  // namespace qm

#endif  // QM170_LOOKUP_LOOKUP_STATE_H_
