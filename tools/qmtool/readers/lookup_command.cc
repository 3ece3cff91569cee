#include "readers/lookup_command.h"

#include <algorithm>

#include "base/code_page.h"
#include "base/text.h"
#include "common/list_ends.h"
#include "readers/route_words.h"

namespace qm::tool {
namespace {

// Each line of one answer: the key, the issue, the date, current or older, first entry or
// continuation, the kind and the text.
void PrintAnswer(const CallAnswer& answer, bool follow_up, size_t key_width, std::string& out) {
  std::string key = PaddedWithBlanks(Cp437ToUtf8(answer.Key), key_width);
  if (!answer.Found) {
    // qm170 shows the call a missing reference names as if someone managed it.
    out += key + (follow_up ? "  reference " + Cp437ToUtf8(answer.Key) + " is not in the list\n"
                            : "  not found\n");
    return;
  }
  for (const Route& route : answer.Routes) {
    out += key + "  " + IssueColumns(route) + "  " +
           (route.ContinuesEntryBefore ? "cont " : "first") + "  " +
           PaddedWithBlanks(std::string(KindName(route)), 7) + "  " +
           Cp437ToUtf8(ReaderText(route)) + "\n";
  }
}

}  // namespace

CallAnswer LookUpCall(const RouteData& data, const std::string& key) {
  // The builder's start and end entries pad the index; they are no routes of the list.
  if (IsListEndKey(key, static_cast<int>(data.Issue.Bias))) return CallAnswer{key, false, {}, {}};
  RouteWalk walk(data);
  return LookUpWithFollowUps(walk, key);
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
