#include "lookup_command.h"

#include <algorithm>

#include "builder.h"
#include "call_argument.h"
#include "console/code_page.h"
#include "display/follow_up_stack.h"
#include "route_source.h"

namespace qm::tool {
namespace {

CallAnswer LookUpKey(RouteWalk& walk, const IssueState& issue, const std::string& key,
                     FollowUpStack& follow_ups) {
  CallAnswer answer;
  answer.Key = key;
  // The builder's start and end entries pad the index; they are no routes of the list.
  if (IsListEndKey(key, static_cast<int>(issue.Bias))) return answer;
  std::optional<std::vector<ShownRoute>> routes = RoutesOfKey(walk, issue, key);
  answer.Found = routes.has_value();
  if (!routes) return answer;
  answer.Routes = std::move(*routes);
  for (const ShownRoute& route : answer.Routes) {
    if (!route.Reference.empty()) follow_ups.PushFollowUp(route.Reference);
  }
  return answer;
}

std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// Each line of one answer: the key, the issue, the date, current or older, first entry or
// continuation, the kind and the text.
void PrintAnswer(const CallAnswer& answer, bool follow_up, size_t key_width, std::string& out) {
  std::string key = Padded(Cp437ToUtf8(answer.Key), key_width);
  if (!answer.Found) {
    // qm170 shows the call a missing reference names as if someone managed it.
    out += key + (follow_up ? "  reference " + Cp437ToUtf8(answer.Key) + " is not in the list\n"
                            : "  not found\n");
    return;
  }
  for (const ShownRoute& route : answer.Routes) {
    out += key + "  " + IssueColumns(route) + "  " + (route.Continuation ? "cont " : "first") +
           "  " + Padded(std::string(KindName(route.Kind)), 7) + "  " + Cp437ToUtf8(route.Text) +
           "\n";
  }
}

}  // namespace

CallAnswer LookUpCall(const RouteData& data, const std::string& call) {
  RouteWalk walk(data);
  FollowUpStack follow_ups;
  CallAnswer answer = LookUpKey(walk, data.Issue, QueryOfCall(call), follow_ups);
  while (!follow_ups.empty()) {
    std::string reference = follow_ups.Pop();
    answer.FollowUps.push_back(LookUpKey(walk, data.Issue, reference, follow_ups));
  }
  return answer;
}

std::string PrintAnswers(const std::vector<CallAnswer>& answers) {
  std::string out;
  for (const CallAnswer& answer : answers) {
    if (&answer != &answers.front()) out += "\n";
    size_t key_width = answer.Key.size();
    for (const CallAnswer& follow_up : answer.FollowUps)
      key_width = std::max(key_width, follow_up.Key.size());
    PrintAnswer(answer, false, key_width, out);
    for (const CallAnswer& follow_up : answer.FollowUps)
      PrintAnswer(follow_up, true, key_width, out);
  }
  return out;
}

}  // namespace qm::tool
