#ifndef QM170_TOOLS_QMTOOL_ATOMIC_FILE_H_
#define QM170_TOOLS_QMTOOL_ATOMIC_FILE_H_

#include <string>
#include <string_view>
#include <vector>

namespace qm::tool {

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so a failure
// leaves any old file whole. Throws std::runtime_error naming the path and the reason.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// Throws std::runtime_error when `output` is the same file as one of `inputs` (the same device
// and inode, whatever the spelling or symlinks in between), before anything is written.
void RefuseOutputThatIsAnInput(const std::string& output, const std::vector<std::string>& inputs);

// The whole content of a file; throws std::runtime_error when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_ATOMIC_FILE_H_
