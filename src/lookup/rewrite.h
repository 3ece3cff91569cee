#ifndef QM170_LOOKUP_REWRITE_H_
#define QM170_LOOKUP_REWRITE_H_

// How a resolved route text reads when shown, what it means, and the reference to another key
// it names.

#include <optional>
#include <string>
#include <string_view>

#include "lookup/route.h"

namespace qm {

// A route text as shown, and what the rewrites found in it.
struct RewrittenRoute {
  std::string Text;
  std::optional<RouteMeaning> Meaning;  // kHomeCall, kPirate or kCallbook when a rewrite says so
  std::string CallbookYear;
};

// What a home-call route ("H") reads as shown.
inline constexpr std::string_view kHomeCallText = "Home Call";

// The route text as shown: "H" becomes "Home Call", "PIRATE" the pirate's sentence, and a
// "CB)" the callbook wording.
RewrittenRoute RewriteRoute(std::string route);

// The reference that a route text names: from its first "*" to before the first blank or "-o"
// after it; none without a "*".
std::optional<std::string> FollowUpReference(std::string_view route);

// Sets the route's text as shown, its follow-up and its meaning from its kind, its stored text
// and its key.
void InterpretRoute(Route& route);

}  // namespace qm

#endif  // QM170_LOOKUP_REWRITE_H_
