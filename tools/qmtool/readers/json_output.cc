/*
 * Builds the JSON that qmtool's readers print for lookups, managed calls, key searches, list facts
 * and errors. Some functions make an ordered_json value from an answer; others pass such a value
 * to Document, which returns the finished text. A route goes through RouteJson for its own fields,
 * then LinkedRouteJson for its link, and is gathered with its neighbours in an array. The
 * functions share no state, and ordered_json prints fields in the order they are added, so the
 * order of the statements is the order a reader sees.
 */
#include "readers/json_output.h"

#include <nlohmann/json.hpp>

#include "base/code_page.h"
#include "readers/route_words.h"

namespace qm::tool {
namespace {

using nlohmann::ordered_json;

// A text the route names, or null.
ordered_json TextOrNull(std::string_view text) {
  // An empty text and a missing one both come out as null, so a reader has one value to test for.
  return text.empty() ? ordered_json(nullptr) : ordered_json(Cp437ToUtf8(text));
}

}  // namespace

ordered_json RouteJson(const Route& route) {
  ordered_json json;
  json["issue"] = route.Issue;
  json["date"] = Cp437ToUtf8(route.Date);
  json["current"] = route.Current;
  json["continuation"] = route.ContinuesEntryBefore;
  json["kind"] = KindName(route);
  json["text"] = Cp437ToUtf8(ReaderText(route));
  // Without a FollowUp, value_or gives an empty text, which TextOrNull writes as null.
  json["reference"] = TextOrNull(route.FollowUp.value_or(""));
  json["meaning"] = MeaningName(route.Meaning);
  json["call"] = TextOrNull(route.Call);
  json["callbook_year"] = TextOrNull(route.CallbookYear);
  return json;
}

namespace {

// The route with where its answer tells more of the route's call.
ordered_json LinkedRouteJson(const Route& route, const RouteLinks& links) {
  ordered_json json = RouteJson(route);
  json["link"] = TextOrNull(links.LinkOf(route).value_or(""));
  return json;
}
ordered_json KeyRoutesJson(const CallAnswer& answer, const RouteLinks& links) {
  // An answer without routes must print as []; a default-made value, never pushed to, would print
  // as null.
  ordered_json routes = ordered_json::array();
  for (const Route& route : answer.Routes) routes.push_back(LinkedRouteJson(route, links));
  return routes;
}

ordered_json ManagedKeysJson(const std::vector<ManagedKey>& keys, const RouteLinks& links) {
  ordered_json json = ordered_json::array();
  for (const ManagedKey& key : keys) {
    ordered_json routes = ordered_json::array();
    for (const NamingRoute& naming : key.Routes) {
      ordered_json route = LinkedRouteJson(naming.Route, links);
      // Added after the fields a lookup gives the route, so code that reads a lookup's routes can
      // read these too.
      route["names_as"] = NamingName(naming.How);
      routes.push_back(std::move(route));
    }
    json.push_back({{"key", Cp437ToUtf8(key.Key)}, {"routes", std::move(routes)}});
  }
  return json;
}

// A text that is not UTF-8 (a pattern as typed) cannot break the document.
std::string Document(const ordered_json& json) {
  return json.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

ordered_json KeysValue(const std::vector<std::string>& keys) {
  ordered_json json = ordered_json::array();
  for (const std::string& key : keys) json.push_back(Cp437ToUtf8(key));
  return json;
}

}  // namespace

ordered_json CallValue(const LookupReply& reply, const RouteLinks& links) {
  const CallAnswer& answer = reply.Answer;
  ordered_json call;
  call["call"] = Cp437ToUtf8(reply.Call);
  call["found"] = answer.Found;
  call["routes"] = KeyRoutesJson(answer, links);
  ordered_json follow_ups = ordered_json::array();
  for (const CallAnswer& follow_up : answer.FollowUps) {
    // The key of a follow-up starts with its star, which substr(1) drops: "*W6REF" gives the
    // reference "*W6REF" and the call "W6REF". An empty key would make substr throw.
    follow_ups.push_back({{"reference", Cp437ToUtf8(follow_up.Key)},
                          {"call", Cp437ToUtf8(follow_up.Key.substr(1))},
                          {"found", follow_up.Found},
                          {"routes", KeyRoutesJson(follow_up, links)}});
  }
  call["follow_ups"] = std::move(follow_ups);
  // Looking up "*W2XYZ" gives "W2XYZ" here; a call without the star gives null.
  call["reference_call"] = TextOrNull(
      reply.Call.starts_with('*') ? std::string_view(reply.Call).substr(1) : std::string_view());
  // Left out, not null, when the routes are the call's own. For K2H/P answered by K2H, call is
  // K2H/P and home_call is K2H.
  if (reply.FromHomeCall()) call["home_call"] = Cp437ToUtf8(answer.Key);
  return call;
}

ordered_json RefusedCallValue(std::string_view call, size_t line, const std::string& problem) {
  // Has the fields of a call not found, so a loop over the calls needs no special case; line and
  // error tell the two apart.
  return {{"call", Cp437ToUtf8(call)},
          {"found", false},
          {"routes", ordered_json::array()},
          {"follow_ups", ordered_json::array()},
          {"reference_call", nullptr},
          {"line", line},
          {"error", problem}};
}

ordered_json LookupValue(const std::vector<LookupReply>& replies, const RouteLinks& links) {
  ordered_json calls = ordered_json::array();
  for (const LookupReply& reply : replies) calls.push_back(CallValue(reply, links));
  return {{"calls", std::move(calls)}};
}

ordered_json NotFoundValue(const CallAnswer& answer, const std::vector<std::string>& nearest,
                           const RouteLinks& links) {
  // Call and Answer.Key are the same here, so FromHomeCall is false and no home_call is written.
  // The error and the nearest keys then stand beside calls, not inside its one element.
  ordered_json json = LookupValue({LookupReply{answer.Key, answer}}, links);
  json["error"] = Cp437ToUtf8(answer.Key) + " is not in the list";
  json["nearest"] = KeysValue(nearest);
  return json;
}

std::string LookupJson(const std::vector<LookupReply>& replies, const RouteLinks& links) {
  return Document(LookupValue(replies, links));
}

std::string NotFoundJson(const CallAnswer& answer, const std::vector<std::string>& nearest,
                         const RouteLinks& links) {
  return Document(NotFoundValue(answer, nearest, links));
}

std::string ManagedByJson(const ManagedBy& managed, const RouteLinks& links) {
  std::string reference = "*" + Cp437ToUtf8(managed.Call);
  return Document({{"call", Cp437ToUtf8(managed.Call)},
                   {"keys", ManagedKeysJson(managed.Keys, links)},
                   {"not_via", ManagedKeysJson(managed.NotVia, links)},
                   {"missing_reference",
                    managed.ReferenceMissing ? ordered_json(reference) : ordered_json(nullptr)}});
}

std::string FindJson(const std::string& pattern, const std::vector<std::string>& keys) {
  // The pattern goes in unconverted because it was typed, not read from the data file; Document
  // replaces what is not UTF-8 in it.
  return Document({{"pattern", pattern}, {"keys", KeysValue(keys)}});
}

std::string CompleteJson(const std::string& prefix, const std::vector<std::string>& keys) {
  return Document({{"prefix", prefix}, {"keys", KeysValue(keys)}});
}

ordered_json ListValue(const ListFacts& list) {
  ordered_json header = ordered_json::array();
  // Counting from 1 leaves Header[0] out; a header of one line or none gives an empty array.
  for (size_t i = 1; i < list.Issue.Header.size(); ++i)
    header.push_back(Cp437ToUtf8(list.Issue.Header[i]));
  return {{"issue", list.Issue.IssueNumber},
          {"date", Cp437ToUtf8(list.Issue.IssueDate)},
          {"header", std::move(header)},
          {"keys", list.Keys},
          {"modified", list.Modified},
          {"source", list.Source},
          {"text_keys", KeysValue(list.TextKeys)}};
}

std::string ListJson(const ListFacts& list) { return Document(ListValue(list)); }

std::string TextFileJson(const std::string& key, const std::string& name,
                         const std::string& utf8_text) {
  // Converting utf8_text again would take each byte of a longer UTF-8 character for a character of
  // its own.
  return Document({{"key", Cp437ToUtf8(key)}, {"name", Cp437ToUtf8(name)}, {"text", utf8_text}});
}

std::string UnavailableTextJson(const std::string& key, const std::string& name,
                                const std::string& error) {
  return Document({{"key", Cp437ToUtf8(key)}, {"name", Cp437ToUtf8(name)}, {"error", error}});
}

std::string ErrorJson(const std::string& error) { return Document({{"error", error}}); }

}  // namespace qm::tool
