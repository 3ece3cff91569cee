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

// One fault of a route list: the line it stands on (0: the list as a whole) and a message that
// says what is wrong and what to write instead.
struct ListFault {
  int Line = 0;
  std::string Message;
};

// Faults in a route list or in what it asks of the data file. what() holds one line per fault,
// each "file:line: message", in line order.
class ListError : public std::runtime_error {
 public:
  ListError(const std::string& file, int line, const std::string& message);
  ListError(const std::string& file, std::vector<ListFault> faults);

  size_t Count() const { return count_; }

 private:
  size_t count_ = 1;
};

// The "file:line: message" form of one fault; line 0 names the file alone.
std::string Located(const std::string& file, int line, const std::string& message);

// `text` in double quotes, as messages show a text.
std::string Quoted(const std::string& text);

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
  std::vector<ListFault> Faults;  // lines that could not be read, which are left out above
};

// The header a list gets for every element it leaves out (element 17 follows element 2).
HeaderStrings DefaultHeader();

// The current issue that header element 2 names: a number from 0 to 255 in plain digits, as an
// entry's issue reads in decimal. Empty when the element is anything else.
std::optional<int> CurrentIssueOf(const HeaderStrings& header);

// Reads every line it can; a line it cannot read goes to Faults and the rest is read on.
RouteList ParseRouteList(std::string_view text, const std::string& file_name);
std::string PrintRouteList(const RouteList& list);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_ROUTE_LIST_H_
