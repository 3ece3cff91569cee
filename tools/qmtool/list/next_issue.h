#ifndef QM170_TOOLS_QMTOOL_LIST_NEXT_ISSUE_H_
#define QM170_TOOLS_QMTOOL_LIST_NEXT_ISSUE_H_

// The next issue of a route list from the last one and the month's reports of managers. The
// last list comes through as its maintainer wrote it, line by line; only the issue numbers of
// its routes and dates move, and the reports' routes are put in among its lines.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/list_fault.h"
#include "list/manager_list.h"
#include "list/route_list.h"

namespace qm::tool {

// The month of the current issue of `last`, from its date line. Throws ToolError, at the date
// line when there is one, when the list has none or its date names no month.
Month CurrentMonthOf(const RouteList& last);

// What the last issue and the reports gave.
struct NextIssue {
  std::string ListText;  // the next issue's route list; empty on a refusal
  ListFaults Faults;     // reports that cannot be applied, at their lines; left out
  ListFaults Refusal;    // why there is no next issue, at the reports' lines or 0
  int New = 0;           // reports of a new manager or a new call
  int Repeated = 0;      // reports of the manager the call has
  int Older = 0;         // reports older than the call's newest route
  int FellOff = 0;       // routes of the last issue that would fall below issue 0
  int LeftOutToFit = 0;  // routes of the oldest issues left out so that the list fits
  std::vector<std::string> BannerKeysAdded;  // HELP, KIP and DOR entries the last list lacked
};

// The next issue, of `issue_month` (after `last_month`, the month of the last one's current
// issue): the routes of the current issue stay current, those of older issues move back as many
// issues as months passed, keeping their date lines, and each report is applied in turn. A new
// manager becomes the call's current route, first, and the manager route it replaces moves to
// the issue of the last one's month; a report of the manager the call has changes nothing; a
// report older than the call's newest route is a route of the issue of its own month.
// `header_lines`, when given, stand in place of the last list's header lines. `last_text` is the
// text `last` was read from, sound as build takes it.
NextIssue MakeNextIssue(std::string_view last_text, const RouteList& last, Month last_month,
                        Month issue_month, const std::vector<ReportedRoute>& reports,
                        std::optional<std::string_view> header_lines);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LIST_NEXT_ISSUE_H_
