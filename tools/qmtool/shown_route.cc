/*
 * Classifies a route by the text qm170 shows for it, and supplies the words, issue columns and
 * home call that go with it.
 */
#include "shown_route.h"

#include <algorithm>

#include "base/code_page.h"
#include "manager_list.h"

namespace qm::tool {

std::string_view KindName(ShownKind kind) {
  switch (kind) {
    case ShownKind::kVia:
      return "via";
    case ShownKind::kNotVia:
      return "not-via";
    case ShownKind::kHome:
      return "home";
    case ShownKind::kText:
      return "text";
    case ShownKind::kFile:
      return "file";
  }
  return "text";
}

std::string IssueColumns(const ShownRoute& route) {
  std::string issue = std::to_string(route.Issue);
  if (issue.size() < 3) issue.insert(0, 3 - issue.size(), ' ');
  return issue + "  " + Cp437ToUtf8(route.Date) + "  " + (route.Current ? "current" : "older  ");
}

// The order decides: the entry's own type wins over its text, so a not-via entry naming a call
// stays a warning.
ShownKind KindOf(bool not_via, bool text_file, std::string_view shown_text) {
  if (text_file) return ShownKind::kFile;
  if (not_via) return ShownKind::kNotVia;
  // What the "H" rewrite makes of a route.
  if (shown_text == "Home Call") return ShownKind::kHome;
  return IsCallsign(shown_text) ? ShownKind::kVia : ShownKind::kText;
}

// For "F/W2XYZ/P" the parts are F, W2XYZ and P, and W2XYZ is returned.
std::string HomeCallOf(std::string_view key) {
  std::string_view longest;
  size_t start = 0;
  while (start <= key.size()) {
    // Without a further "/", find gives npos and min cuts it to the key's end; start then passes
    // the size and the loop ends.
    size_t end = std::min(key.find('/', start), key.size());
    std::string_view part = key.substr(start, end - start);
    if (part.size() > longest.size()) longest = part;
    start = end + 1;
  }
  return std::string(longest);
}

}  // namespace qm::tool
