/*
 * Answers a call by reading its routes from the walk, then draining one stack of the references
 * they name. A follow-up's own references go onto the same stack, so nested ones land in the one
 * flat FollowUps list.
 */
#include "lookup/call_lookup.h"

#include "lookup/follow_up_stack.h"

namespace qm {
namespace {

CallAnswer LookUpKey(RouteWalk& walk, const std::string& key, FollowUpStack& follow_ups) {
  CallAnswer answer;
  answer.Key = key;
  answer.Found = walk.Search(key);
  while (std::optional<Route> route = walk.Next()) {
    // Must come before the move below, which empties *route.
    if (route->FollowUp) follow_ups.PushFollowUp(*route->FollowUp);
    answer.Routes.push_back(std::move(*route));
  }
  return answer;
}

}  // namespace

CallAnswer LookUpWithFollowUps(RouteWalk& walk, const std::string& key) {
  FollowUpStack follow_ups;
  CallAnswer answer = LookUpKey(walk, key, follow_ups);
  while (std::optional<std::string> reference = follow_ups.Pop())
    answer.FollowUps.push_back(LookUpKey(walk, *reference, follow_ups));
  return answer;
}

}  // namespace qm
