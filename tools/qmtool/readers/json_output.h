#ifndef QM170_TOOLS_QMTOOL_JSON_OUTPUT_H_
#define QM170_TOOLS_QMTOOL_JSON_OUTPUT_H_

#include <string>
#include <vector>

#include "lookup/call_lookup.h"
#include "lookup/lookup_state.h"
#include "readers/managed_by.h"

namespace qm::tool {

// The JSON documents of qmtool's readers (docs/json.md lists their fields). Texts from the data
// file are converted from code page 437 to UTF-8.

std::string LookupJson(const std::vector<CallAnswer>& answers);
std::string ManagedByJson(const ManagedBy& managed);
std::string FindJson(const std::string& pattern, const std::vector<std::string>& keys);

// A call that the index does not hold: its lookup document with an `error` field and the keys
// nearest to it, for a reader to offer instead.
std::string NotFoundJson(const CallAnswer& answer, const std::vector<std::string>& nearest);
// The keys that begin with `prefix`, for typing ahead.
std::string CompleteJson(const std::string& prefix, const std::vector<std::string>& keys);

// What a served list tells of itself.
struct ListFacts {
  const IssueState& Issue;
  int Keys = 0;
  std::string Modified;  // the data file's modification time, ISO 8601 in UTC
};
std::string ListJson(const ListFacts& list);
std::string HealthJson(const ListFacts& list);

// A text file that a key's route shows; `utf8_text` is already converted.
std::string TextFileJson(const std::string& key, const std::string& name,
                         const std::string& utf8_text);

// Any failed request: {"error": ...}.
std::string ErrorJson(const std::string& error);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_JSON_OUTPUT_H_
