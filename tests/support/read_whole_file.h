#ifndef QM170_TESTS_SUPPORT_READ_WHOLE_FILE_H_
#define QM170_TESTS_SUPPORT_READ_WHOLE_FILE_H_

#include <optional>
#include <stdexcept>
#include <string>

#include "common/input_file.h"

namespace qm::tool {

// The whole of a small file a test wrote or holds, read as qmtool reads its inputs; throws
// when it is longer than a list may be, or cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
  std::optional<std::string> bytes = ReadFileOfAtMost(path, LongestListText);
  if (!bytes) throw std::runtime_error(path + ": longer than a test's file may be");
  return *bytes;
}

}  // namespace qm::tool

#endif  // QM170_TESTS_SUPPORT_READ_WHOLE_FILE_H_
