#include "web/web_api.h"

#include <ctime>
#include <optional>
#include <stdexcept>

#include "base/fatal_error.h"
#include "base/text.h"
#include "common/normalised_call.h"
#include "lookup/key_search.h"
#include "readers/find.h"
#include "readers/json_output.h"
#include "readers/lookup_command.h"
#include "readers/managed_by.h"
#include "readers/route_links.h"
#include "web/request_target.h"
#include "web/utc_time.h"
#include "web/web_page.h"

namespace qm::tool {
namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";
// A key as the API takes it: the index holds calls, references ("*W3ABC") and words such as
// HELP, all printable ASCII.
constexpr size_t kDefaultCompletions = 20;
constexpr size_t kNearestKeys = 5;

// What every answer carries: the API is public and read-only.
void CommonHeaders(WebResponse& response, std::string type) {
  response.Headers.emplace_back("Content-Type", std::move(type));
  response.Headers.emplace_back("Access-Control-Allow-Origin", "*");
  response.Headers.emplace_back("X-Content-Type-Options", "nosniff");
  response.Headers.emplace_back("Referrer-Policy", "no-referrer");
}

// An answer that depends on the list: the client may keep it and ask again whether it changed,
// which is answered from the list's version alone. A browser asks each time; a shared cache in
// front of several servers may answer from its copy for a second and then asks by ETag, which
// all servers of one list give alike, so that a new list is seen everywhere a second after
// every server has it.
WebResponse ListAnswer(int status, std::string body, const ServedList& list) {
  WebResponse response{status, {}, std::move(body)};
  CommonHeaders(response, kJsonType);
  response.Headers.emplace_back("Cache-Control", "max-age=0, s-maxage=1");
  response.Headers.emplace_back("ETag", list.ETag());
  response.Headers.emplace_back("Last-Modified",
                                UtcTime(list.InServiceSince(), UtcTimeForm::kHttpDate));
  return response;
}

WebResponse PageAnswer(std::string_view body, const char* type, int status = 200) {
  WebResponse response{status, {}, std::string(body)};
  CommonHeaders(response, type);
  response.Headers.emplace_back("Cache-Control", "no-cache");
  response.Headers.emplace_back(
      "Content-Security-Policy",
      "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
      "img-src 'self'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'");
  return response;
}

// Cuts one item off the front of a comma-separated list per turn. With the tag "a", the header
// "b", W/"a" yields "b" first and then W/"a", which matches once the blank and the W/ are gone.
bool EntityTagMatches(std::string_view header, const std::string& tag) {
  while (!header.empty()) {
    size_t comma = header.find(',');
    std::string_view item = header.substr(0, comma);
    // The last item has no comma. npos + 1 would wrap to 0 and leave the header whole, so the loop
    // would never end unless it is emptied here.
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    // If-None-Match compares weakly.
    if (item.starts_with("W/")) item.remove_prefix(2);
    if (item == "*" || item == tag) return true;
  }
  return false;
}

// The client already holds this version: If-None-Match decides when given, else
// If-Modified-Since.
bool NotModified(const WebRequest& request, const ServedList& list) {
  if (!request.IfNoneMatch.empty()) return EntityTagMatches(request.IfNoneMatch, list.ETag());
  if (request.IfModifiedSince.empty()) return false;
  // A date ahead of the clock, or one that another version's answers may carry too, says
  // nothing of which version the client holds.
  std::optional<time_t> since = ParseHttpDate(request.IfModifiedSince);
  return since && list.InServiceSince() <= *since && *since <= std::time(nullptr) &&
         !list.MayShareItsSecond();
}

// A call, key, pattern or prefix of a request is read as the command line reads it, and
// refused with the same message.
WebResponse BadKey(const NormalisedCall& key) { return ErrorResponse(400, key.Problem()); }

// The keys nearest to a key that the index lacks: those sharing its longest prefix.
std::vector<std::string> NearestKeys(const RouteData& data, const std::string& key) {
  // Drops one character from the end until something matches: 9M2TX finds nothing, then 9M2T finds
  // 9M2TZ. The empty prefix is not tried, so a key whose first character starts no other key gets
  // an empty list. RequestKey bounds this to 64 searches.
  for (size_t length = key.size(); length > 0; --length) {
    std::vector<std::string> keys = FindKeysStartingWith(data, key.substr(0, length), kNearestKeys);
    if (!keys.empty()) return keys;
  }
  return {};
}

// The rest of the path after `prefix`, percent-decoded: a call with "/" may be written either
// way.
std::optional<std::string> PathRest(const RequestTarget& target, std::string_view prefix) {
  // Decoding comes after the prefix was matched, so an escaped slash in the call cannot change
  // which endpoint answers.
  return PercentDecoded(std::string_view(target.RawPath).substr(prefix.size()));
}

WebResponse LookupOne(const std::string& raw, const ServedList& list) {
  NormalisedCall key(raw);
  if (!key.Accepted()) return BadKey(key);
  LookupReply reply = LookUpReply(list.Data(), key.Key());
  RouteLinks links(list.Data(), {reply.Answer});
  if (!reply.Answer.Found) {
    return ListAnswer(404, NotFoundJson(reply.Answer, NearestKeys(list.Data(), key.Key()), links),
                      list);
  }
  return ListAnswer(200, LookupJson({reply}, links), list);
}

WebResponse LookupMany(const RequestTarget& target, const ServedList& list) {
  std::vector<std::string> calls = target.Values("call");
  if (calls.empty() || calls.size() > kMaxCallsPerRequest) {
    return ErrorResponse(
        400, "give 1 to " + std::to_string(kMaxCallsPerRequest) + " calls as call=CALL");
  }
  std::vector<LookupReply> replies;
  std::vector<CallAnswer> answers;
  for (const std::string& call : calls) {
    NormalisedCall key(call);
    if (!key.Accepted()) return BadKey(key);
    replies.push_back(LookUpReply(list.Data(), key.Key()));
    answers.push_back(replies.back().Answer);
  }
  return ListAnswer(200, LookupJson(replies, RouteLinks(list.Data(), answers)), list);
}

WebResponse ManagedByAnswer(const std::string& raw, const ServedList& list) {
  NormalisedCall key(raw);
  if (!key.Accepted()) return BadKey(key);
  ManagedBy managed = FindManagedBy(list.Data(), key.Key());
  return ListAnswer(200, ManagedByJson(managed, RouteLinks(list.Data(), managed)), list);
}

WebResponse FindAnswer(const RequestTarget& target, const ServedList& list) {
  std::optional<std::string> pattern = target.Value("pattern");
  if (!pattern) return ErrorResponse(400, "give the pattern as pattern=PATTERN");
  NormalisedCall typed(*pattern, CallForm::kPattern);
  if (!typed.Accepted()) return BadKey(typed);
  try {
    return ListAnswer(200, FindJson(*pattern, FindKeys(list.Data(), KeyPattern(typed.Key()))),
                      list);
  } catch (const std::invalid_argument& error) {
    return ErrorResponse(400, error.what());
  }
}

WebResponse CompleteAnswer(const RequestTarget& target, const ServedList& list) {
  std::optional<std::string> prefix = target.Value("prefix");
  if (!prefix) return ErrorResponse(400, "give the prefix as prefix=PREFIX");
  NormalisedCall key(*prefix);
  if (!key.Accepted()) return BadKey(key);
  size_t limit = kDefaultCompletions;
  if (std::optional<std::string> text = target.Value("limit")) {
    if (text->empty() || text->size() > 3 ||
        text->find_first_not_of("0123456789") != std::string::npos || std::stoul(*text) < 1 ||
        std::stoul(*text) > kMaxCallsPerRequest) {
      return ErrorResponse(400, "limit must be 1 to " + std::to_string(kMaxCallsPerRequest));
    }
    limit = std::stoul(*text);
  }
  return ListAnswer(200, CompleteJson(*prefix, FindKeysStartingWith(list.Data(), key.Key(), limit)),
                    list);
}

WebResponse TextAnswer(const std::string& raw, const ServedList& list) {
  NormalisedCall key(raw);
  if (!key.Accepted()) return BadKey(key);
  const ServedTextFile* file = list.TextFileOf(key.Key());
  if (file == nullptr) return ErrorResponse(404, key.Key() + " shows no text file");
  if (!file->Available) {
    WebResponse response = ErrorResponse(404, kTextNotAvailable);
    response.Body = file->Answer;
    return response;
  }
  return ListAnswer(200, file->Answer, list);
}

ListFacts FactsOf(const ServedList& list) {
  return {list.Issue(), list.Keys(), UtcTime(list.ModifiedSeconds(), UtcTimeForm::kIso8601),
          SourceName(list.Source()), list.TextKeys()};
}

// What the page shows for the call that `target` asks for, and the status of that answer.
std::pair<int, PageView> PageViewOf(const RequestTarget& target, const ServedList& list) {
  // The box's text as a form without script sends it: blanks at its ends are dropped, as the
  // script drops them.
  std::string asked = target.Value("call").value_or("");
  std::string call(TrimTrailingBlanks(TrimLeadingBlanks(asked)));
  if (call.empty()) return {200, {}};
  NormalisedCall key(call);
  if (!key.Accepted()) return {400, {call, ErrorView(key.Problem()), key.Problem()}};
  LookupReply reply = LookUpReply(list.Data(), key.Key());
  RouteLinks links(list.Data(), {reply.Answer});
  if (!reply.Answer.Found) {
    nlohmann::ordered_json missing =
        NotFoundValue(reply.Answer, NearestKeys(list.Data(), key.Key()), links);
    return {404, {key.Key(), AnswerView(missing, list), missing["error"]}};
  }
  return {200, {key.Key(), AnswerView(LookupValue({reply}, links), list), ""}};
}

// The page and its files; nullopt for any other path.
std::optional<WebResponse> PageFile(const RequestTarget& target, const ServedList& list) {
  const std::string& path = target.RawPath;
  if (path == "/") {
    auto [status, view] = PageViewOf(target, list);
    return PageAnswer(PageDocument(view, ListValue(FactsOf(list))), "text/html; charset=utf-8",
                      status);
  }
  if (path == "/page/answer") {
    if (!target.Value("call")) return ErrorResponse(400, "give the call as call=CALL");
    auto [status, view] = PageViewOf(target, list);
    return PageAnswer(PageViewJson(view), kJsonType, status);
  }
  if (path == "/page.js") return PageAnswer(PageScript(), "text/javascript; charset=utf-8");
  if (path == "/page.css") return PageAnswer(PageStyle(), "text/css; charset=utf-8");
  if (path == "/favicon.ico") return PageAnswer(Favicon(), "image/x-icon");
  return std::nullopt;
}

// The answer to a GET, before conditional requests are considered.
WebResponse AnswerByPath(const RequestTarget& target, const ServedList& list) {
  const std::string& path = target.RawPath;
  if (std::optional<WebResponse> page = PageFile(target, list)) return *page;
  ListFacts facts = FactsOf(list);
  if (path == "/api/v1/list") return ListAnswer(200, ListJson(facts), list);
  if (path == "/api/v1/lookup") return LookupMany(target, list);
  if (path == "/api/v1/find") return FindAnswer(target, list);
  if (path == "/api/v1/complete") return CompleteAnswer(target, list);
  for (auto [prefix, answer] :
       {std::pair{std::string_view("/api/v1/lookup/"), &LookupOne},
        std::pair{std::string_view("/api/v1/managed-by/"), &ManagedByAnswer},
        std::pair{std::string_view("/api/v1/text/"), &TextAnswer}}) {
    if (!path.starts_with(prefix)) continue;
    std::optional<std::string> rest = PathRest(target, prefix);
    if (!rest) return ErrorResponse(400, "the path holds a broken %-escape");
    return answer(*rest, list);
  }
  return ErrorResponse(404, "no such page or API path");
}

}  // namespace

// The view points into Headers, so it holds only while the response lives and its headers stay
// unchanged. Names are compared with case, and the first match wins.
std::string_view WebResponse::Header(std::string_view name) const {
  for (const auto& [key, value] : Headers)
    if (key == name) return value;
  return {};
}

WebResponse ErrorResponse(int status, const std::string& message) {
  WebResponse response{status, {}, ErrorJson(message)};
  CommonHeaders(response, kJsonType);
  response.Headers.emplace_back("Cache-Control", "no-store");
  return response;
}

bool ClientHoldsVersion(const WebRequest& request, const ServedList& list) {
  return NotModified(request, list);
}

WebResponse Respond(const WebRequest& request, const ServedList& list) {
  return ApplyConditions(request, list, RespondUnconditionally(request, list));
}

WebResponse ApplyConditions(const WebRequest& request, const ServedList& list,
                            WebResponse response) {
  if (response.Status == 200 && !response.Header("ETag").empty() && NotModified(request, list)) {
    // The headers stay, so the 304 still tells the client the ETag of its copy.
    response.Status = 304;
    response.Body.clear();
  }
  return response;
}

WebResponse RespondUnconditionally(const WebRequest& request, const ServedList& list) {
  if (request.Method != "GET" && request.Method != "HEAD") {
    WebResponse response = ErrorResponse(405, "only GET and HEAD are answered");
    response.Headers.emplace_back("Allow", "GET, HEAD");
    return response;
  }
  std::optional<RequestTarget> target = ParseRequestTarget(request.Target);
  if (!target) return ErrorResponse(400, "the target is no path or holds a broken %-escape");
  WebResponse response;
  try {
    response = AnswerByPath(*target, list);
  } catch (const FatalError& error) {
    // The list passed check when it was loaded, so this is a fault of the program.
    return ErrorResponse(500, std::string("the lookup failed: ") + error.what());
  }
  return response;
}

}  // namespace qm::tool
