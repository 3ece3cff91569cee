#include "readers/route_links.h"

#include "common/list_ends.h"
#include "lookup/route_walk.h"

namespace qm::tool {
namespace {

// The keys a route could link to, the better first.
std::vector<std::string> Candidates(const Route& route) {
  std::vector<std::string> keys;
  if (route.Call.empty()) return keys;
  if (route.Meaning == RouteMeaning::kVia) keys = {"*" + route.Call, route.Call};
  if (route.Meaning == RouteMeaning::kHomeCall) keys = {route.Call};
  std::erase(keys, route.Key);
  return keys;
}

void AddRoutes(const CallAnswer& answer, std::vector<const Route*>& routes) {
  for (const Route& route : answer.Routes) routes.push_back(&route);
  for (const CallAnswer& follow_up : answer.FollowUps) AddRoutes(follow_up, routes);
}

}  // namespace

RouteLinks::RouteLinks(const RouteData& data, const std::vector<CallAnswer>& answers) {
  std::vector<const Route*> routes;
  for (const CallAnswer& answer : answers) AddRoutes(answer, routes);
  Search(data, routes);
}

RouteLinks::RouteLinks(const RouteData& data, const ManagedBy& managed) {
  std::vector<const Route*> routes;
  for (const std::vector<ManagedKey>* keys : {&managed.Keys, &managed.NotVia})
    for (const ManagedKey& key : *keys)
      for (const NamingRoute& naming : key.Routes) routes.push_back(&naming.Route);
  Search(data, routes);
}

void RouteLinks::Search(const RouteData& data, const std::vector<const Route*>& routes) {
  std::set<std::string> searched;
  RouteWalk walk(data);
  for (const Route* route : routes) {
    for (const std::string& key : Candidates(*route)) {
      if (!searched.insert(key).second) continue;
      // The builder's start and end entries pad the index; they are no answers.
      if (!IsListEndKey(key, static_cast<int>(data.Issue.Bias)) && walk.Search(key))
        held_.insert(key);
    }
  }
}

std::optional<std::string> RouteLinks::LinkOf(const Route& route) const {
  for (const std::string& key : Candidates(route))
    if (held_.contains(key)) return key;
  return std::nullopt;
}

}  // namespace qm::tool
