/*
 * Answers the two state routes with bodies made afresh for each request and hands everything else
 * to the answer cache. A connection's hold keeps one version of the list and its prepared answers
 * alive between requests, and is renewed only when the generation moves on. The two document
 * builders at the end depend on nothing but their arguments.
 */
#include "web/service_front.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "base/code_page.h"
#include "web/request_target.h"
#include "web/utc_time.h"

namespace qm::tool {
namespace {

const char* StateName(ServiceState state) {
  // There is no default label, so a compiler that warns of unhandled enumerators points here when
  // a state is added. The return after the switch serves only a value outside the enumeration.
  switch (state) {
    case ServiceState::kOk:
      return "ok";
    case ServiceState::kSettling:
      return "settling";
    case ServiceState::kStale:
      return "stale";
    case ServiceState::kSample:
      return "sample";
  }
  return "ok";
}

// An answer of the service's own: never kept by a client or a cache, since it changes while
// the list does not, so it carries the headers of an error.
std::shared_ptr<const PreparedResponse> StateAnswer(std::string body, const char* type) {
  // The error's headers are wanted but not its body, so the body is replaced and the Content-Type
  // is overwritten in place.
  WebResponse response = ErrorResponse(200, "");
  response.Body = std::move(body);
  for (auto& [name, value] : response.Headers)
    if (name == "Content-Type") value = type;
  return Prepare(std::move(response));
}

// A label's value as the text format quotes it.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    // A backslash or a quote gets a backslash before it, and a line end becomes the two characters
    // \n, since a raw one would break the sample's line. So a"b is written "a\"b".
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return quoted + "\"";
}

void Metric(std::string& text, const char* name, const char* type, const char* help) {
  // The help text goes in unescaped, so it must hold no line end or backslash. These two lines
  // come before the family's samples.
  text += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

void Sample(std::string& text, const std::string& name, uint64_t value) {
  text += name + " " + std::to_string(value) + "\n";
}

// A family of one sample without labels.
void Single(std::string& text, const char* name, const char* type, const char* help,
            uint64_t value) {
  Metric(text, name, type, help);
  Sample(text, name, value);
}

}  // namespace

ServedAnswer ServiceFront::Answer(const WebRequest& request, const HttpServer& server,
                                  ConnectionHold& hold) const {
  // Comparing generations spares most requests the lookup of the list and its answers. A new
  // connection holds nothing yet and always takes this branch.
  if (!hold.Held || hold.Generation != list_.Generation()) {
    uint64_t generation = 0;
    std::shared_ptr<const ServedList> current = list_.Current(generation);
    hold.Held = answers_.VersionOf(current);
    // The generation stored is the one Current gave along with the list, not the one compared
    // above, so the pair matches even if another version went into service in between.
    hold.Generation = generation;
  }
  // Only this front sets what its connections hold.
  const auto& version = *static_cast<const PreparedAnswers*>(hold.Held.get());
  // Both references borrow from what the hold owns, so the hold must not be given another version
  // before the answer is made.
  const ServedList& list = *version.List();
  // The service's own state, told apart from the rest without parsing every target.
  if ((request.Method == "GET" || request.Method == "HEAD") &&
      (request.Target.starts_with("/healthz") || request.Target.starts_with("/metrics"))) {
    // The prefix test also lets through targets such as /healthzz. The exact comparison of the
    // path sorts them out, and they fall through to the kept answers, as does a target that does
    // not parse.
    std::optional<RequestTarget> target = ParseRequestTarget(request.Target);
    if (target && target->RawPath == "/healthz")
      return StateAnswer(HealthDocument(list_.Health(), list), "application/json; charset=utf-8");
    if (target && target->RawPath == "/metrics") {
      ServiceCounts counts{server.Counts(), answers_.Counts(), list_.Versions(), log_.LostLines()};
      return StateAnswer(MetricsText(counts, list_.Health(), list),
                         "text/plain; version=0.0.4; charset=utf-8");
    }
  }
  return answers_.Answer(request, version);
}

std::string HealthDocument(const ServiceHealth& health, const ServedList& list) {
  // The ordered form keeps the members in the order written here. The reason, when there is one,
  // comes last.
  nlohmann::ordered_json document{
      {"status", StateName(health.State)},
      {"issue", list.Issue().IssueNumber},
      {"keys", list.Keys()},
      {"source", SourceName(list.Source())},
      {"in_service_since", UtcTime(list.InServiceSince(), UtcTimeForm::kIso8601)}};
  if (!health.Reason.empty()) document["reason"] = health.Reason;
  return document.dump(2) + "\n";
}

std::string MetricsText(const ServiceCounts& counts, const ServiceHealth& health,
                        const ServedList& list) {
  std::string text;
  // The total is summed from the same copy of the counters that the samples by status use, so the
  // two agree within one answer.
  uint64_t requests = 0;
  for (uint64_t answers : counts.Server.Answers) requests += answers;
  Single(text, "qm170_requests_total", "counter", "Requests answered, those refused included.",
         requests);
  Metric(text, "qm170_responses_total", "counter", "Answers sent, by status.");
  for (size_t i = 0; i < counts.Server.Answers.size(); ++i) {
    // Slots match kCountedStatuses by index, and a slot past its end is reported as "other". The
    // two must therefore keep the same order.
    std::string status =
        i < kCountedStatuses.size() ? std::to_string(kCountedStatuses[i]) : std::string("other");
    Sample(text, "qm170_responses_total{status=\"" + status + "\"}", counts.Server.Answers[i]);
  }
  Single(text, "qm170_sent_bytes_total", "counter",
         "Bytes sent to clients: status lines, headers and bodies.", counts.Server.BytesSent);
  Single(text, "qm170_cache_hits_total", "counter", "GET and HEAD answers found kept.",
         counts.Cache.Hits);
  Single(text, "qm170_cache_misses_total", "counter", "GET and HEAD answers made anew.",
         counts.Cache.Misses);
  Single(text, "qm170_versions_taken_total", "counter", "Versions of the list put in service.",
         counts.Versions.Taken);
  Single(text, "qm170_versions_refused_total", "counter",
         "Versions of the list refused: they did not load or check.", counts.Versions.Refused);
  Single(text, "qm170_log_lines_lost_total", "counter",
         "Log lines dropped because standard error took nothing.", counts.LostLogLines);
  Single(text, "qm170_connections_open", "gauge", "Connections open now.",
         counts.Server.ConnectionsOpen);
  Single(text, "qm170_queued_answer_bytes", "gauge",
         "Memory of the answers that clients have yet to take, each answer once.",
         counts.Server.QueuedBytes);
  Single(text, "qm170_slow_clients_closed_total", "counter",
         "Connections closed because the answers waiting for their clients held too much.",
         counts.Server.ClosedForRoom);
  Metric(text, "qm170_list_info", "gauge", "The version of the list in service.");
  // The value is a constant 1, and the facts are in the labels. The date is converted because the
  // list holds it in code page 437. The ETag loses its own quotes, 18 characters becoming 16,
  // before Quoted adds the label's.
  Sample(text,
         "qm170_list_info{issue=" + Quoted(std::to_string(list.Issue().IssueNumber)) +
             ",date=" + Quoted(Cp437ToUtf8(list.Issue().IssueDate)) +
             ",source=" + Quoted(SourceName(list.Source())) +
             ",etag=" + Quoted(list.ETag().substr(1, list.ETag().size() - 2)) +
             ",status=" + Quoted(StateName(health.State)) + "}",
         1);
  // The casts here and below expect values of zero or more, as a negative one would wrap to a huge
  // number.
  Single(text, "qm170_list_keys", "gauge", "The keys of the list in service.",
         static_cast<uint64_t>(list.Keys()));
  Single(text, "qm170_list_in_service_since_seconds", "gauge",
         "When the list in service went into service, in seconds since the epoch.",
         static_cast<uint64_t>(list.InServiceSince()));
  return text;
}

}  // namespace qm::tool
