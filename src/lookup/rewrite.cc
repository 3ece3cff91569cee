#include "lookup/rewrite.h"

#include "base/callsign.h"
#include "base/text.h"

namespace qm {

RewrittenRoute RewriteRoute(std::string route) {
  RewrittenRoute rewritten;
  std::string_view trimmed = TrimTrailingBlanks(route);
  if (trimmed == "H") {
    route = kHomeCallText;
  } else if (trimmed == "PIRATE") {
    route = "a Pirate named Zorb.  Sorry about that!";
    rewritten.Meaning = RouteMeaning::kPirate;
  }
  // A list may write the home call out as the rewrite does.
  if (TrimTrailingBlanks(route) == kHomeCallText) rewritten.Meaning = RouteMeaning::kHomeCall;
  size_t at = route.find("CB)");
  // Too few characters before "CB)" for the callbook wording: the text stays as it is.
  if (at != std::string::npos && at >= 3) {
    rewritten.CallbookYear = route.substr(at - 2, 2);
    route = route.substr(0, at - 3) + ": " + rewritten.CallbookYear + " or later CBA";
    rewritten.Meaning = RouteMeaning::kCallbook;
  }
  rewritten.Text = std::move(route);
  return rewritten;
}

std::optional<std::string> FollowUpReference(std::string_view route) {
  size_t star = route.find('*');
  if (star == std::string_view::npos) return std::nullopt;
  std::string_view text = route.substr(star);
  size_t blank = text.find(' ');
  size_t option = text.find("-o");
  // A "-o" at the very start does not cut (the reference starts with its "*").
  if (option != std::string_view::npos && option > 0 &&
      (blank == std::string_view::npos || option < blank)) {
    blank = option;
  }
  return std::string(blank == std::string_view::npos ? text : text.substr(0, blank));
}

void InterpretRoute(Route& route) {
  if (route.Kind == RouteKind::kTextFile) {
    route.Text = route.StoredText;
    route.Meaning = RouteMeaning::kTextFile;
    return;
  }
  RewrittenRoute rewritten = RewriteRoute(route.StoredText);
  route.Text = std::move(rewritten.Text);
  route.FollowUp = FollowUpReference(route.Text);
  std::string_view text = ReaderText(route);
  if (route.Kind == RouteKind::kNotVia) {
    route.Meaning = RouteMeaning::kNotVia;
    route.Call = text;
  } else if (rewritten.Meaning) {
    route.Meaning = *rewritten.Meaning;
    route.CallbookYear = std::move(rewritten.CallbookYear);
    // A follow-up's key is its reference: the home call is that of the call it names.
    if (route.Meaning == RouteMeaning::kHomeCall)
      route.Call = HomeCallOf(std::string_view(route.Key).substr(route.Key.starts_with('*')));
  } else if (IsCallsign(text)) {
    route.Meaning = RouteMeaning::kVia;
    route.Call = text;
    route.CallAlone = true;
  } else if (route.Text.starts_with('*') && route.FollowUp &&
             IsCallsign(std::string_view(*route.FollowUp).substr(1))) {
    // "*DL2BRV or direct": the card goes via the call the reference names first.
    route.Meaning = RouteMeaning::kVia;
    route.Call = route.FollowUp->substr(1);
  } else {
    route.Meaning = RouteMeaning::kFreeText;
  }
}

}  // namespace qm
