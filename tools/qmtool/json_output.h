#ifndef QM170_TOOLS_QMTOOL_JSON_OUTPUT_H_
#define QM170_TOOLS_QMTOOL_JSON_OUTPUT_H_

#include <string>
#include <vector>

#include "lookup/call_lookup.h"
#include "managed_by.h"

namespace qm::tool {

// The JSON documents of qmtool's readers (docs/json.md lists their fields). Texts from the data
// file are converted from code page 437 to UTF-8.

std::string LookupJson(const std::vector<CallAnswer>& answers);
std::string ManagedByJson(const ManagedBy& managed);
std::string FindJson(const std::string& pattern, const std::vector<std::string>& keys);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_JSON_OUTPUT_H_
