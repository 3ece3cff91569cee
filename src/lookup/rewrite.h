#ifndef QM170_LOOKUP_REWRITE_H_
#define QM170_LOOKUP_REWRITE_H_

// How a resolved route text reads when shown, and the reference to another key it names.

#include <optional>
#include <string>
#include <string_view>

namespace qm {

// The route text as shown: "H" becomes "Home Call", "PIRATE" the pirate's sentence, and a
// "CB)" the callbook wording.
std::string RewriteRoute(std::string route);

// The reference that a route text names: from its first "*" to before the first blank or "-o"
// after it; none without a "*".
std::optional<std::string> FollowUpReference(std::string_view route);

}  // namespace qm

#endif  // QM170_LOOKUP_REWRITE_H_
