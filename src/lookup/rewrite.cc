#include "lookup/rewrite.h"

#include "base/text.h"

namespace qm {

std::string RewriteRoute(std::string route) {
  std::string_view trimmed = TrimTrailingBlanks(route);
  if (trimmed == "H") {
    route = "Home Call";
  } else if (trimmed == "PIRATE") {
    route = "a Pirate named Zorb.  Sorry about that!";
  }
  size_t at = route.find("CB)");
  // Too few characters before "CB)" for the callbook wording: the text stays as it is.
  if (at != std::string::npos && at >= 3) {
    route = route.substr(0, at - 3) + ": " + route.substr(at - 2, 2) + " or later CBA";
  }
  return route;
}

std::optional<std::string> FollowUpReference(std::string_view route) {
  size_t star = route.find('*');
  if (star == std::string_view::npos) return std::nullopt;
  std::string_view text = route.substr(star);
  size_t blank = text.find(' ');
  size_t option = text.find("-o");
  // A "-o" at the very start does not cut (the reference starts with its "*").
  if (option != std::string_view::npos && option > 0 &&
      (blank == std::string_view::npos || option < blank)) {
    blank = option;
  }
  return std::string(blank == std::string_view::npos ? text : text.substr(0, blank));
}

}  // namespace qm
