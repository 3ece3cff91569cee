#include "list/list_header.h"

#include "list/list_validation.h"

namespace qm::tool {

ListHeader ReadListHeader(std::string_view text, const std::string& file_name) {
  ListHeader header;
  RouteList list = ParseRouteList(text, file_name);
  header.Faults = list.Faults;
  const std::string only = "a header file holds header lines (header N = TEXT) and comments only";
  for (const ListedRoute& route : list.Routes) {
    header.Faults.Add(route.Line, only + ", and this is a route of " + Quoted(route.Key) +
                                      ": routes come from the manager list; remove it");
  }
  for (const auto& [issue, line] : list.DateLines) {
    header.Faults.Add(line, only + ", and this is the date of issue " + std::to_string(issue) +
                                ": the dates come from the months of the manager list; remove "
                                "it");
  }
  header.Faults.Add(ListHeaderFaults(list));
  // A header with faults goes nowhere, and may be millions of bad lines.
  if (!header.Faults.Empty()) return header;

  // The lines go into the list as they are, so that the maintainer's comments stay and every
  // line keeps its number; a byte order mark belongs to the file, not to its first line.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    header.Lines.append(line);
    header.Lines += '\n';
  }
  return header;
}

}  // namespace qm::tool
