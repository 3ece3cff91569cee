#ifndef QM170_TOOLS_QMTOOL_COMMON_LIST_ENDS_H_
#define QM170_TOOLS_QMTOOL_COMMON_LIST_ENDS_H_

#include <string>
#include <string_view>

namespace qm::tool {

// A list shorter than the index is padded with entries of the builder's own (list/list_padding.h),
// whose keys sort before and after every key a list may hold: a start entry and an end entry.

// The keys of the start and end entries in a file of CharBias `bias`: the lowest character of
// its alphabet, and four of the highest.
std::string ListStartKey(int bias);
std::string ListEndKey(int bias);

// Whether `key` is the key of the builder's start or end entries, which no list may hold, in a
// file of CharBias `bias`. The readers never report these entries as routes.
bool IsListEndKey(std::string_view key, int bias);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_COMMON_LIST_ENDS_H_
