#ifndef QM170_DISPLAY_DISPLAY_H_
#define QM170_DISPLAY_DISPLAY_H_

// qm170's way of printing the routes of a lookup: the headings of the current and the older
// issues, continuation lines, the compact form of follow-ups, and the follow-up stack.

#include <optional>
#include <string>

#include "console/console.h"
#include "lookup/follow_up_stack.h"
#include "lookup/route_walk.h"

namespace qm {

// What route display keeps between lookups.
struct DisplayState {
  bool OlderPreambleShown = false;
  bool CurrentGapShown = false;
  std::optional<int> LastShownIssue;  // of the route printed last in normal form
  FollowUpStack FollowUps;
};

// Prints the answers of lookups on the console.
class RouteDisplay {
 public:
  RouteDisplay(Console& console, const IssueState& issue, DisplayState& state)
      : console_(console), issue_(issue), state_(state) {}

  // Prints the answer to the lookup that `walk` has just searched: the not-found line, or
  // every route of the key with its headings, each "*" reference pushed. FollowMode prints the
  // compact form, and nothing for an absent key. Returns the name of the text file that a
  // text-file route names, which ends the lookup; the caller shows it.
  std::optional<std::string> ShowRoutes(RouteWalk& walk, bool found, bool follow_mode);

 private:
  void PrintNormalForm(const Route& route, const std::string& call, const std::string& shown);

  Console& console_;
  const IssueState& issue_;
  DisplayState& state_;
};

}  // namespace qm

#endif  // QM170_DISPLAY_DISPLAY_H_
