#ifndef QM170_TOOLS_QMTOOL_LIST_MANAGER_LIST_H_
#define QM170_TOOLS_QMTOOL_LIST_MANAGER_LIST_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/callsign.h"
#include "common/issue_date.h"
#include "list/route_list.h"

namespace qm::tool {

// The common QSL-manager list: text lines "DXCALL;MANAGER;YYYY-MM", the station, its manager's
// call and the month from which that route holds.

// A month as a count of months since year 0: 12 × year + month − 1.
using Month = int;

// The month of "YYYY-MM", or nothing when the text is not one.
std::optional<Month> ParseMonth(std::string_view text);
std::string MonthText(Month month);  // "YYYY-MM"

// The date line text of the issue of `month`: its first day, as in "01 DEC 26".
std::string IssueDateText(Month month);

// The years a date line's two-digit year stands for. A month outside them would come back from
// the data file as another.
inline constexpr int FirstListYear = kFirstTwoDigitYear;
inline constexpr int LastListYear = kLastTwoDigitYear;
bool InListYears(Month month);

// One line of a manager list that gives a route: the station, its manager, the month from which
// the route holds and the line it stands on.
struct ReportedRoute {
  std::string Call;
  std::string Manager;
  Month From = 0;
  int Line = 0;
};

// A manager list turned into a route list.
struct ImportedList {
  std::string ListText;    // the route list, ready to build
  ListFaults Faults;       // lines that cannot be used, and why; left out of ListText
  ListFaults Refusal;      // why the input gives no list to build; ListText is empty
  bool HasHeader = false;  // the first line names the columns
  int LinesRead = 0;       // lines that are neither blank nor the header
  int LinesUsed = 0;
  int LinesLeftOut = 0;
  int DuplicatesMerged = 0;  // lines that repeat an earlier line exactly
  int Calls = 0;
  int Routes = 0;
  std::vector<ReportedRoute> Used;  // the routes written, by call, each call's newest first
};

// Reads the lines as ReadCsv splits them, after a header line if the first line names the
// columns. The issue month is the month of issue 170 (default: the newest month of the list);
// every route belongs to the issue as many months before it as its own month lies, and each
// call's routes are written newest first, so that qm170 shows the newest one first.
// `header_lines` (ReadListHeader's, already sound) stand first in the list; without them the
// list states no header and build gives it its default.
ImportedList ImportManagerList(std::string_view text, std::optional<Month> issue_month,
                               std::string_view header_lines = {});

// Why a route is not written as a manager list line.
// In the order the summary lists them.
enum class NotExportableReason {
  kNotVia,  // a route NOT to be used
  kDateNamesNoMonth,
  kKeyNoCallsign,  // a key such as a "*" reference or HELP
  kNamesNoCall,    // a route that sends the card via no call: an address, the home call, …
  kTextFile,       // a text file to read
};

// The summary's words for `count` routes not exported for `reason`: "1 text file".
std::string NotExportableWords(NotExportableReason reason, int count);

// The routes of a route list that name a manager's call, as manager list lines.
struct ExportedList {
  std::string Text;
  int Written = 0;
  std::map<NotExportableReason, int> NotExportable;  // how many routes, by reason
};

// Every route whose meaning is to send the card via a call (a route that begins with a "*"
// reference goes via the call it names), as the lookup layer reads the route, with the month of
// its issue, sorted by call and then month, newest first. The month of an issue comes from its
// date line ("01 DEC 26", "DEC 2026"), or else from the current issue's, as many months back.
ExportedList ExportManagerList(const RouteList& list);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LIST_MANAGER_LIST_H_
