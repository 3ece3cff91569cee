#include "route_source.h"

#include "base/text.h"

namespace qm::tool {
namespace {

ShownRoute Shown(const Route& route, const IssueState& issue) {
  ShownRoute shown;
  shown.Issue = route.Issue;
  shown.Date = route.Date;
  shown.Current = route.Issue == issue.IssueNumber;
  shown.Continuation = route.ContinuesEntryBefore;
  bool text_file = route.Kind == RouteKind::kTextFile;
  std::string_view text = route.Text;
  if (!text_file && text.starts_with('*')) text.remove_prefix(1);
  shown.Text = TrimTrailingBlanks(text);
  shown.Reference = route.FollowUp.value_or("");
  shown.Kind = KindOf(route.Kind == RouteKind::kNotVia, text_file, shown.Text);
  return shown;
}

// Whether qm170's walk goes on after `route`: not after a text file, nor from the first or
// the last index record.
bool WalkGoesOn(const Route& route) {
  return route.Kind != RouteKind::kTextFile && route.Record > FirstIndexRecord &&
         route.Record < LastIndexRecord;
}

}  // namespace

std::optional<std::vector<ShownRoute>> RoutesOfKey(RouteWalk& walk, const IssueState& issue,
                                                   const std::string& key) {
  if (!walk.Search(key)) return std::nullopt;
  std::vector<ShownRoute> routes;
  while (std::optional<Route> route = walk.Next()) routes.push_back(Shown(*route, issue));
  return routes;
}

void ForEachKey(const RouteData& data, const KeyVisitor& visit) {
  RouteWalk walk(data);
  Route route = walk.RouteAt(FirstIndexRecord);
  for (;;) {
    std::string key = route.Key;
    std::vector<ShownRoute> routes = {Shown(route, data.Issue)};
    bool shown = WalkGoesOn(route);
    bool last = route.Record >= LastIndexRecord;
    // The key's further entries, shown while the walk goes on and passed over once it stops.
    while (!last) {
      route = walk.RouteAt(route.Record + 1);
      last = route.Record >= LastIndexRecord;
      if (route.Key != key) break;
      if (shown) routes.push_back(Shown(route, data.Issue));
      shown = shown && WalkGoesOn(route);
    }
    visit(key, routes);
    if (route.Key == key) return;
  }
}

}  // namespace qm::tool
