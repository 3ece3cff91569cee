#ifndef QM170_TOOLS_QMTOOL_COMMON_WRITE_ALL_H_
#define QM170_TOOLS_QMTOOL_COMMON_WRITE_ALL_H_

#include <string_view>

namespace qm::tool {

// Writes all of `bytes` to the descriptor, again after an interrupted or short write; 0 when
// they were all written, otherwise the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_COMMON_WRITE_ALL_H_
