#ifndef QM170_TOOLS_QMTOOL_ATOMIC_FILE_H_
#define QM170_TOOLS_QMTOOL_ATOMIC_FILE_H_

#include <string>
#include <string_view>

namespace qm::tool {

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so a failure
// leaves any old file whole. Throws std::runtime_error naming the path and the reason.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// The whole content of a file; throws std::runtime_error when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_ATOMIC_FILE_H_
