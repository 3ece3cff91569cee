#ifndef QM170_TOOLS_QMTOOL_WEB_API_H_
#define QM170_TOOLS_QMTOOL_WEB_API_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "web/served_list.h"

namespace qm::tool {

// What `qmtool serve` answers, apart from the HTTP connection that carries it: the page at "/"
// and the JSON API under /api/v1/ (docs/http.md lists both).

// The parts of a request that the answer depends on.
struct WebRequest {
  std::string_view Method;
  std::string_view Target;  // as the request line holds it
  std::string_view IfNoneMatch;
  std::string_view IfModifiedSince;
};

struct WebResponse {
  int Status = 200;
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;  // sent for GET; a HEAD request gets the headers alone

  // The value of header `name` (as written here), or "".
  std::string_view Header(std::string_view name) const;
};

// Request limits enforced where the request is read; the answer to one that breaks them.
inline constexpr size_t kMaxRequestLineBytes = 8192;
inline constexpr size_t kMaxHeaderBytes = 8192;
inline constexpr size_t kMaxHeaderCount = 100;
// Calls in one lookup request.
inline constexpr size_t kMaxCallsPerRequest = 100;

// The answer to `request` from `list`.
WebResponse Respond(const WebRequest& request, const ServedList& list);

// The same in two steps: the answer without the request's conditions, which depends only on the
// method, the target and the list's version, and then the conditions applied to it.
WebResponse RespondUnconditionally(const WebRequest& request, const ServedList& list);
WebResponse ApplyConditions(const WebRequest& request, const ServedList& list,
                            WebResponse response);

// A failed request: its status and a JSON body {"error": message}, with the headers every
// answer carries.
WebResponse ErrorResponse(int status, const std::string& message);

// The time as an HTTP date, "Fri, 25 Dec 2026 05:00:00 GMT".
std::string HttpDate(time_t seconds);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_WEB_API_H_
