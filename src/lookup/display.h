#ifndef QM170_LOOKUP_DISPLAY_H_
#define QM170_LOOKUP_DISPLAY_H_

#include <array>
#include <set>
#include <string>

#include "console/console.h"
#include "lookup/lookup_state.h"
#include "viewer/viewer.h"

namespace qm {

// The "*" references waiting to be looked up, last pushed first; nine at most.
class FollowUpStack {
 public:
  static constexpr int Capacity = 9;

  // Cuts the reference out of `text` (from its "*" to before the first blank or "-o") and
  // pushes it; a tenth pending reference overwrites the top one. A reference already looked up
  // since the last typed query is not pushed again, so cycles of references end.
  void PushFollowUp(const std::string& text);
  bool empty() const { return count_ == 0; }
  // Takes the top reference and remembers it as looked up.
  std::string Pop();
  // A lookup outside the follow-ups starts a new round of references.
  void ForgetLookedUp() { looked_up_.clear(); }

 private:
  std::array<std::string, Capacity> slots_;
  int count_ = 0;
  std::set<std::string> looked_up_;
};

// What route display keeps between lookups.
struct DisplayState {
  bool OlderPreambleShown = false;
  bool CurrentGapShown = false;
  bool IsContinuation = false;
  std::string LastShownIssue;
  FollowUpStack FollowUps;
};

// Prints the answer to one lookup of `query`: the not-found line, or every entry of the key
// with its headings; a "?" entry is shown by the viewer. FollowMode prints the compact form.
void ShowRoutes(const RouteData& data, Console& console, TextFileViewer& viewer,
                const std::string& query, bool follow_mode, LookupState& state,
                DisplayState& display);

// The route text as shown: "H", "PIRATE" and "CB)" rewritten.
std::string RewriteRoute(std::string route);

}  // namespace qm

#endif  // QM170_LOOKUP_DISPLAY_H_
