#ifndef QM170_LOOKUP_ISSUE_LOAD_H_
#define QM170_LOOKUP_ISSUE_LOAD_H_

// Taking on the issue a data file holds: its date, its header strings and its CharBias.

#include <string>

#include "datafile/file_system.h"
#include "lookup/lookup_state.h"

namespace qm {

// The data file of `issue_number` under the directory prefix `qslmap`, glued as it stands:
// "QM170.OVL" in the current directory when the prefix is empty.
std::string DataFilePathIn(const std::string& qslmap, int issue_number);

// Reads the issue date and the header strings of `issue.DataFilePath` into `issue`. Returns
// false when the header is not that of `issue.IssueNumber` (header 2 or its check copy, header
// 17, differs); otherwise sets the CharBias and returns true. A failed read is a FatalError.
bool LoadIssue(FileSystem& files, IssueState& issue);

// The CharBias that header 15 gives. A bias beyond the range where it could still give a
// character code (0 to 255 from six-bit values 0 to 63) is held as the nearest value outside
// it, which the first decode refuses just the same: no text can overflow the conversion.
CharBias BiasOf(const std::string& text);

}  // namespace qm

#endif  // QM170_LOOKUP_ISSUE_LOAD_H_
