#ifndef QM170_TOOLS_QMTOOL_NEAREST_H_
#define QM170_TOOLS_QMTOOL_NEAREST_H_

#include <span>
#include <string>
#include <string_view>

namespace qm::tool {

// How many characters must be inserted, removed or replaced to turn `a` into `b`.
size_t EditDistance(std::string_view a, std::string_view b);

// The word of `words` closest to `word` (the first of equally close ones); empty when `words`
// is.
std::string NearestWord(std::string_view word, std::span<const std::string_view> words);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_NEAREST_H_
