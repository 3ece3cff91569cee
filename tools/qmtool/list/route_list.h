#ifndef QM170_TOOLS_QMTOOL_LIST_ROUTE_LIST_H_
#define QM170_TOOLS_QMTOOL_LIST_ROUTE_LIST_H_

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/input_file.h"
#include "common/list_ends.h"
#include "common/list_fault.h"
#include "datafile/header.h"

namespace qm::tool {

// How a route is shown: a route via its text, a route NOT via it, or a text file to view.
enum class ListedRouteKind { kVia, kNotVia, kTextFile };

// One route of a callsign, as written on one line of the list.
struct ListedRoute {
  std::string Key;
  ListedRouteKind Kind = ListedRouteKind::kVia;
  std::string Text;
  std::optional<int> Issue;  // empty: the current issue (header element 2)
  int Line = 0;
};

// A route list: everything a data file can express, in the order the maintainer wrote it.
struct RouteList {
  std::string FileName;
  HeaderStrings Header;                                  // elements 1 to 18, defaults filled in
  std::array<int, HeaderStringCount + 1> HeaderLines{};  // 0 where the default stands
  std::map<int, std::string> Dates;                      // the DateCell text of each issue
  std::map<int, int> DateLines;
  std::vector<ListedRoute> Routes;
  ListFaults Faults;  // lines that could not be read, which are left out above
};

// The header a list gets for every element it leaves out (element 17 follows element 2). It
// claims nothing of the routes, since it stands over every list that states no header of its
// own, a maintainer's real list as well as a synthetic one.
HeaderStrings DefaultHeader();

// Reads every line it can; a line it cannot read goes to Faults and the rest is read on.
RouteList ParseRouteList(std::string_view text, const std::string& file_name);
// The same for a list read from a file, the faults of reading the file among the list's own.
RouteList ParseRouteList(const ListText& text, const std::string& file_name);
std::string PrintRouteList(const RouteList& list);

// One route line as lists are printed: the key in its column of 12, the issue unless it is the
// current one, the kind's word and the text, with no line end.
std::string RouteLine(std::string_view key, std::optional<int> issue, ListedRouteKind kind,
                      std::string_view text);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LIST_ROUTE_LIST_H_
