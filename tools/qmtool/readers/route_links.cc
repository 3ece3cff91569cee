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

void AddRoutes(const CallAnswer& answer, std::vector<const Route*>& routes,
               std::map<std::string, bool>& looked_up) {
  looked_up.emplace(answer.Key, answer.Found);
  for (const Route& route : answer.Routes) routes.push_back(&route);
  for (const CallAnswer& follow_up : answer.FollowUps) AddRoutes(follow_up, routes, looked_up);
}

}  // namespace

RouteLinks::RouteLinks(const RouteData& data, const std::vector<CallAnswer>& answers) {
  std::vector<const Route*> routes;
  // The calls and the references already followed need no search of their own.
  std::map<std::string, bool> looked_up;
  for (const CallAnswer& answer : answers) AddRoutes(answer, routes, looked_up);
  Search(data, routes, looked_up);
}

RouteLinks::RouteLinks(const RouteData& data, const ManagedBy& managed) {
  std::vector<const Route*> routes;
  for (const std::vector<ManagedKey>* keys : {&managed.Keys, &managed.NotVia})
    for (const ManagedKey& key : *keys)
      for (const NamingRoute& naming : key.Routes) routes.push_back(&naming.Route);
  Search(data, routes, {});
}

void RouteLinks::Search(const RouteData& data, const std::vector<const Route*>& routes,
                        std::map<std::string, bool> looked_up) {
  RouteWalk walk(data);
  for (const Route* route : routes) {
    for (const std::string& key : Candidates(*route)) {
      auto [known, added] = looked_up.emplace(key, false);
      // The builder's start and end entries pad the index; they are no answers.
      if (added)
        known->second = !IsListEndKey(key, static_cast<int>(data.Issue.Bias)) && walk.Search(key);
      if (known->second) {
        held_.insert(key);
        break;  // the better key is held: the other is never linked
      }
    }
  }
}

std::optional<std::string> RouteLinks::LinkOf(const Route& route) const {
  for (const std::string& key : Candidates(route))
    if (held_.contains(key)) return key;
  return std::nullopt;
}

}  // namespace qm::tool
