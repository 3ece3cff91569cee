#ifndef QM170_TOOLS_QMTOOL_REQUEST_TARGET_H_
#define QM170_TOOLS_QMTOOL_REQUEST_TARGET_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::tool {

// The target of an HTTP request split into its path and its query parameters. Only the
// splitting and the percent-decoding are done here; the HTTP library parses the request.
struct RequestTarget {
  std::string RawPath;  // still percent-encoded, so that "%2F" is told from "/"
  std::vector<std::pair<std::string, std::string>> Query;  // decoded, in request order

  // Every value of the parameter `name`, in request order.
  std::vector<std::string> Values(std::string_view name) const;
  // The first value of `name`, or nullopt.
  std::optional<std::string> Value(std::string_view name) const;
};

// Nullopt when the target is not a path beginning with "/" or holds a broken escape.
std::optional<RequestTarget> ParseRequestTarget(std::string_view target);

// `text` with each "%XX" turned into its byte, and in a query "+" into a blank; nullopt for a
// "%" without two hex digits after it.
std::optional<std::string> PercentDecoded(std::string_view text, bool query = false);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_REQUEST_TARGET_H_
