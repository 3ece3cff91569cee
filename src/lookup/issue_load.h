#ifndef QM170_LOOKUP_ISSUE_LOAD_H_
#define QM170_LOOKUP_ISSUE_LOAD_H_

// Taking on the issue a data file holds: its date, its header strings and its CharBias.

#include <string>

#include "datafile/file_system.h"
#include "datafile/header_load.h"
#include "lookup/lookup_state.h"

namespace qm {

// The data file of `issue_number` under the directory prefix `qslmap`, glued as it stands:
// "QM170.OVL" in the current directory when the prefix is empty.
std::string DataFilePathIn(const std::string& qslmap, int issue_number);

// Reads the issue date of `issue.IssueNumber` and the header of `issue.DataFilePath` into
// `issue`, with the CharBias, and returns what is wrong with the header: the issue is served
// when ServesIssue says so. A failed read is a FatalError.
HeaderFaults LoadIssue(FileSystem& files, IssueState& issue);

}  // namespace qm

#endif  // QM170_LOOKUP_ISSUE_LOAD_H_
