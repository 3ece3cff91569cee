#ifndef QM170_TOOLS_QMTOOL_ROUTE_LIST_H_
#define QM170_TOOLS_QMTOOL_ROUTE_LIST_H_

#include <array>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "datafile/header.h"

namespace qm::tool {

// A fault in a route list or in what it asks of the data file. what() holds one line per
// fault, each "file:line: what is wrong".
class ListError : public std::runtime_error {
 public:
  ListError(const std::string& file, int line, const std::string& message);
  explicit ListError(const std::vector<std::string>& lines);
};

// The "file:line: message" form of one fault; line 0 names the file alone.
std::string Located(const std::string& file, int line, const std::string& message);

// `text` in double quotes, as messages show a text.
std::string Quoted(const std::string& text);

// One route of a callsign, as written on one line of the list.
struct Route {
  enum class Kind { kVia, kNotVia, kTextFile };

  std::string key;
  Kind kind = Kind::kVia;
  std::string text;
  std::optional<int> issue;  // empty: the current issue (header element 2)
  int line = 0;
};

// A route list: everything a data file can express, in the order the maintainer wrote it.
struct RouteList {
  std::string file_name;
  HeaderStrings header;                                   // elements 1 to 18, defaults filled in
  std::array<int, HeaderStringCount + 1> header_lines{};  // 0 where the default stands
  std::map<int, std::string> dates;                       // the DateCell text of each issue
  std::map<int, int> date_lines;
  std::vector<Route> routes;
};

// The header a list gets for every element it leaves out (element 17 follows element 2).
HeaderStrings DefaultHeader();

// The current issue that header element 2 names: a number from 0 to 255 in plain digits, as an
// entry's issue reads in decimal. Empty when the element is anything else.
std::optional<int> CurrentIssueOf(const HeaderStrings& header);

RouteList ParseRouteList(std::string_view text, const std::string& file_name);
std::string PrintRouteList(const RouteList& list);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_ROUTE_LIST_H_
