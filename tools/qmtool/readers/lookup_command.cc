#include "readers/lookup_command.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/code_page.h"
#include "base/text.h"
#include "common/list_ends.h"
#include "common/normalised_call.h"
#include "readers/json_output.h"
#include "readers/route_links.h"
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

// One call's block: a line saying whose routes they are when they are the home call's, then
// the routes and the follow-ups.
std::string PrintReply(const LookupReply& reply) {
  const CallAnswer& answer = reply.Answer;
  std::string out;
  if (reply.FromHomeCall()) {
    out += Cp437ToUtf8(reply.Call) + " is not in the list; the routes of its home call " +
           Cp437ToUtf8(answer.Key) + ":\n";
  }
  size_t key_width = answer.Key.size();
  for (const CallAnswer& follow_up : answer.FollowUps)
    key_width = std::max(key_width, follow_up.Key.size());
  PrintAnswer(answer, false, key_width, out);
  for (const CallAnswer& follow_up : answer.FollowUps) PrintAnswer(follow_up, true, key_width, out);
  return out;
}

// One element of the document's array of calls, at the depth the whole document would give it.
std::string IndentedElement(const nlohmann::ordered_json& call) {
  std::string text = call.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  std::string indented = "    ";
  for (char c : text) {
    indented += c;
    if (c == '\n') indented += "    ";
  }
  return indented;
}

}  // namespace

CallAnswer LookUpCall(const RouteData& data, const std::string& key) {
  // The builder's start and end entries pad the index; they are no routes of the list.
  if (IsListEndKey(key, static_cast<int>(data.Issue.Bias))) return CallAnswer{key, false, {}, {}};
  RouteWalk walk(data);
  return LookUpWithFollowUps(walk, key);
}

LookupReply LookUpReply(const RouteData& data, const std::string& key) {
  LookupReply reply{key, LookUpCall(data, key)};
  if (reply.Answer.Found) return reply;
  if (std::optional<std::string> home = PortableHomeCall(key)) {
    CallAnswer answer = LookUpCall(data, *home);
    if (answer.Found) reply.Answer = std::move(answer);
  }
  return reply;
}

void LookupWriter::Separate() {
  if (json_) {
    out_ << (calls_ == 0 ? "{\n  \"calls\": [\n" : ",\n");
  } else if (calls_ > 0) {
    out_ << "\n";
  }
  ++calls_;
}

void LookupWriter::Write(const LookupReply& reply) {
  Separate();
  if (!json_) {
    out_ << PrintReply(reply);
    return;
  }
  // The links of one call are those it would have among many: each is the list's own key.
  out_ << IndentedElement(CallValue(reply, RouteLinks(data_, {reply.Answer})));
}

void LookupWriter::Refused(std::string_view call, size_t line, const std::string& problem) {
  if (!json_) return;
  Separate();
  out_ << IndentedElement(RefusedCallValue(call, line, problem));
}

void LookupWriter::End() {
  if (json_ && calls_ > 0) out_ << "\n  ]\n}\n";
}

}  // namespace qm::tool
