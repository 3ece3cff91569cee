#ifndef QM170_TOOLS_QMTOOL_COMMON_PLURAL_H_
#define QM170_TOOLS_QMTOOL_COMMON_PLURAL_H_

#include <string>
#include <string_view>

namespace qm::tool {

// "1 card", "2 cards": a count and the word that goes with it.
inline std::string Counted(size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_COMMON_PLURAL_H_
