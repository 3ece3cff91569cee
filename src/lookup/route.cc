/*
 * Derives display strings from a route without changing it.
 */
#include "lookup/route.h"

#include "base/text.h"

namespace qm {

std::string IssueText(const Route& route) {
  return route.Kind ? std::to_string(route.Issue) : std::string();
}

std::string_view ReaderText(const Route& route) {
  // The result points into route.Text and must not outlive it.
  std::string_view text = route.Text;
  if (route.Kind != RouteKind::kTextFile && text.starts_with('*')) text.remove_prefix(1);
  return TrimTrailingBlanks(text);
}

}  // namespace qm
