/*
 * Maps a route's meaning to fixed words and formats its issue columns; the functions keep no
 * state.
 */
#include "readers/route_words.h"

#include "base/code_page.h"

namespace qm::tool {

std::string_view KindName(const Route& route) {
  switch (route.Meaning) {
    case RouteMeaning::kVia:
      // A via route whose text is more than one call counts as text.
      return route.CallAlone ? "via" : "text";
    case RouteMeaning::kNotVia:
      return "not-via";
    case RouteMeaning::kHomeCall:
      return "home";
    case RouteMeaning::kTextFile:
      return "file";
    case RouteMeaning::kPirate:
    case RouteMeaning::kCallbook:
    case RouteMeaning::kFreeText:
      break;
  }
  return "text";
}

// Finer than KindName: pirate, callbook and free text, all "text" there, keep their own words
// here.
std::string_view MeaningName(RouteMeaning meaning) {
  switch (meaning) {
    case RouteMeaning::kVia:
      return "via";
    case RouteMeaning::kNotVia:
      return "not-via";
    case RouteMeaning::kHomeCall:
      return "home-call";
    case RouteMeaning::kPirate:
      return "pirate";
    case RouteMeaning::kCallbook:
      return "callbook";
    case RouteMeaning::kTextFile:
      return "text-file";
    case RouteMeaning::kFreeText:
      break;
  }
  return "free-text";
}

std::string IssueColumns(const Route& route) {
  std::string issue = std::to_string(route.Issue);
  // Issue 7 becomes "  7"; the test also keeps the unsigned subtraction from wrapping.
  if (issue.size() < 3) issue.insert(0, 3 - issue.size(), ' ');
  // "older" is padded to the seven characters of "current" so that the next column lines up.
  return issue + "  " + Cp437ToUtf8(route.Date) + "  " + (route.Current ? "current" : "older  ");
}

}  // namespace qm::tool
