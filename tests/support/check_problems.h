#ifndef QM170_TESTS_SUPPORT_CHECK_PROBLEMS_H_
#define QM170_TESTS_SUPPORT_CHECK_PROBLEMS_H_

#include <string>
#include <vector>

#include "datafile/file_system.h"
#include "list/check.h"

namespace qm::tool {

// The problems that check finds in the data file at `path`, for tests that need no counts.
inline std::vector<std::string> CheckDataFile(FileSystem& files, const std::string& path) {
  return CheckDataFileAndCount(files, path).Problems;
}

}  // namespace qm::tool

#endif  // QM170_TESTS_SUPPORT_CHECK_PROBLEMS_H_
