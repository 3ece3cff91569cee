#ifndef QM170_TOOLS_QMTOOL_READERS_JSON_OUTPUT_H_
#define QM170_TOOLS_QMTOOL_READERS_JSON_OUTPUT_H_

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lookup/call_lookup.h"
#include "lookup/lookup_state.h"
#include "readers/lookup_command.h"
#include "readers/managed_by.h"
#include "readers/route_links.h"

namespace qm::tool {

// The JSON documents of qmtool's readers (docs/json.md lists their fields). Texts from the data
// file are converted from code page 437 to UTF-8.

// One route as every document writes it.
nlohmann::ordered_json RouteJson(const Route& route);

std::string LookupJson(const std::vector<LookupReply>& replies, const RouteLinks& links);
std::string ManagedByJson(const ManagedBy& managed, const RouteLinks& links);
std::string FindJson(const std::string& pattern, const std::vector<std::string>& keys);

// A call that the index does not hold: its lookup document with an `error` field and the keys
// nearest to it, for a reader to offer instead.
std::string NotFoundJson(const CallAnswer& answer, const std::vector<std::string>& nearest,
                         const RouteLinks& links);
// The keys that begin with `prefix`, for typing ahead.
std::string CompleteJson(const std::string& prefix, const std::vector<std::string>& keys);

// What a served list tells of itself.
struct ListFacts {
  const IssueState& Issue;
  int Keys = 0;
  std::string Modified;  // the data file's modification time, ISO 8601 in UTC
  std::string Source;    // "installed", or "sample" while the sample stands in for the list
  const std::vector<std::string>& TextKeys;  // the keys whose route shows a text file
};
std::string ListJson(const ListFacts& list);

// A text file that a key's route shows; `utf8_text` is already converted.
std::string TextFileJson(const std::string& key, const std::string& name,
                         const std::string& utf8_text);

// A text file that a key's route names but that is not served: {"key", "name", "error"}.
std::string UnavailableTextJson(const std::string& key, const std::string& name,
                                const std::string& error);

// Any failed request: {"error": ...}.
std::string ErrorJson(const std::string& error);

// The lookup and list documents as values, for a reader that renders them further.
nlohmann::ordered_json LookupValue(const std::vector<LookupReply>& replies,
                                   const RouteLinks& links);
// One element of the lookup document's `calls`.
nlohmann::ordered_json CallValue(const LookupReply& reply, const RouteLinks& links);
// The element for a call of line `line` of the input that was refused for `problem`: found
// false, no routes, and the line and the error.
nlohmann::ordered_json RefusedCallValue(std::string_view call, size_t line,
                                        const std::string& problem);
nlohmann::ordered_json NotFoundValue(const CallAnswer& answer,
                                     const std::vector<std::string>& nearest,
                                     const RouteLinks& links);
nlohmann::ordered_json ListValue(const ListFacts& list);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_READERS_JSON_OUTPUT_H_
