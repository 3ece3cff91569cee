#ifndef QM170_TOOLS_QMTOOL_SHOWN_ROUTE_H_
#define QM170_TOOLS_QMTOOL_SHOWN_ROUTE_H_

#include <string>
#include <string_view>
#include <vector>

namespace qm::tool {

// What a route is to its reader: a route to a call, a warning, the station's own home call,
// any other text, or a text file that qm170 would show.
enum class ShownKind { kVia, kNotVia, kHome, kText, kFile };

// "via", "not-via", "home", "text", "file".
std::string_view KindName(ShownKind kind);

// One route of a key as qm170 shows it, in qm170's order.
struct ShownRoute {
  int Issue = 0;
  std::string Date;  // the issue's DateCell as the file holds it
  bool Current = false;
  bool Continuation = false;  // the entry continues the one before it
  ShownKind Kind = ShownKind::kText;
  std::string Text;       // rewritten, without a leading "*" and trailing blanks; a file's name
  std::string Reference;  // the "*CALL" the route names, looked up in turn; empty if none
};

// The columns of a plain line that say where a route comes from: the issue, right-aligned in
// three columns, its date and "current" or "older", two blanks apart, in UTF-8.
std::string IssueColumns(const ShownRoute& route);

// The kind of a route from what qm170 knows of it: a NOT-via entry, a text file entry, and the
// text it shows (after the rewrites, without its leading "*"); a text that is one callsign, as
// manager lists hold them, is a route to that call.
ShownKind KindOf(bool not_via, bool text_file, std::string_view shown_text);

// The home call a "Home Call" route of `key` names: the key without a portable prefix or
// suffix, i.e. its longest part between "/" (the first of equal ones).
std::string HomeCallOf(std::string_view key);

// Everything looked up for one call: its routes, then the references they name, in the order
// qm170 follows them.
struct CallAnswer {
  std::string Key;  // the key looked up: the call, or a reference such as "*W3ABC"
  bool Found = false;
  std::vector<ShownRoute> Routes;
  std::vector<CallAnswer> FollowUps;  // only for the call itself
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_SHOWN_ROUTE_H_
