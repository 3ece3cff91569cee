/*
 * Prints the routes of a finished search, in a compact form for follow-ups and otherwise with
 * headings that depend on the issue. The walk hands over one route at a time; each is printed, and
 * its reference, if it has one, is pushed for a later lookup. DisplayState outlives the call and
 * decides which headings have already been shown.
 */
#include "display/display.h"

#include "base/text.h"

namespace qm {
namespace {

// A NOT-via route shown without the sentence that says so must still never read as a route:
// this piece goes right before it.
std::string_view NotViaPiece(const Route& route) {
  return route.Meaning == RouteMeaning::kNotVia ? "NOT via " : "";
}

}  // namespace

std::optional<std::string> RouteDisplay::ShowRoutes(RouteWalk& walk, bool found, bool follow_mode) {
  if (!found) {
    if (!follow_mode) console_.PrintLine({"A route for ", walk.key(), " was not found."});
    return std::nullopt;
  }
  while (std::optional<Route> route = walk.Next()) {
    // Routes after this one are not fetched, but follow-ups pushed earlier in the loop stay on the
    // stack.
    if (route->Meaning == RouteMeaning::kTextFile) return route->Text;
    const std::string& key = route->Key;
    // A follow-up's key starts with the "*" of its reference.
    std::string call = follow_mode ? key.substr(key.empty() ? 0 : 1) : key;
    std::string shown = route->Text;
    if (shown.starts_with('*')) shown.erase(0, 1);
    if (follow_mode) {
      // The pieces stay separate so that a line break falls between them: with "W8F: " starting at
      // column 70, "NOT via " moves whole to the next line.
      console_.PrintLine({call, ": ", NotViaPiece(*route), shown});
    } else {
      PrintNormalForm(*route, call, shown);
    }
    if (route->FollowUp) state_.FollowUps.PushFollowUp(*route->FollowUp);
  }
  return std::nullopt;
}

void RouteDisplay::PrintNormalForm(const Route& route, const std::string& call,
                                   const std::string& shown) {
  const HeaderStrings& h = issue_.Header;
  std::string issue = IssueText(route);
  std::string_view shown_trimmed = TrimTrailingBlanks(shown);
  // A continuation goes without headings only if its issue was the last one printed. Before the
  // first route LastShownIssue is empty and matches no number, so headings appear. The text keeps
  // its trailing blanks and gets no full stop here.
  if (route.ContinuesEntryBefore && route.Issue == state_.LastShownIssue) {
    console_.PrintLine({NotViaPiece(route), shown});
  } else if (route.Current) {
    console_.PrintLine();
    console_.PrintLine({h[HeaderListName], ", ", h[HeaderEdition], ", ", h[HeaderIssueWord], " ",
                        issue, ", ", route.Date, ","});
    console_.PrintLine(h[HeaderCurrentLine]);
    if (!state_.CurrentGapShown) {
      console_.PrintLine();
      state_.CurrentGapShown = true;
    }
    console_.PrintLine({call, route.Meaning == RouteMeaning::kNotVia ? " is NOT via " : " is via ",
                        shown_trimmed, "."});
  } else {
    // The note lines appear once for each DisplayState, not once for each lookup.
    if (!state_.OlderPreambleShown) {
      for (size_t e = HeaderOlderNoteFirst; e <= HeaderOlderNoteLast; ++e) console_.PrintLine(h[e]);
      state_.OlderPreambleShown = true;
    }
    console_.PrintLine();
    console_.PrintLine(h[HeaderOlderSeparator]);
    console_.PrintLine({h[HeaderOlderIssueWord], " ", issue, ", ", route.Date, ", ",
                        h[HeaderOlderListed], " ", call, " ", h[HeaderOlderAs]});
    console_.PrintLine({NotViaPiece(route), shown_trimmed, "."});
  }
  // Set in all three branches, but not by follow-up lines, which bypass this method.
  state_.LastShownIssue = route.Issue;
}

}  // namespace qm
