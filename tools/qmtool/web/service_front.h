#ifndef QM170_TOOLS_QMTOOL_WEB_SERVICE_FRONT_H_
#define QM170_TOOLS_QMTOOL_WEB_SERVICE_FRONT_H_

#include <memory>

#include "web/answer_cache.h"
#include "web/http_server.h"
#include "web/list_reloader.h"
#include "web/prepared_response.h"
#include "web/serve_log.h"
#include "web/web_api.h"

namespace qm::tool {

// What the service's parts count, gathered for /metrics.
struct ServiceCounts {
  ServerCounts Server;
  CacheCounts Cache;
  VersionCounts Versions;
  uint64_t LostLogLines = 0;
};

// The requests that `qmtool serve` answers: the service's own state, which changes while the
// list stays the same (/healthz and /metrics, never kept), and every other from the answers
// kept for the list in service.
class ServiceFront {
 public:
  ServiceFront(ListInService& list, AnswerCache& answers, ServeLog& log)
      : list_(list), answers_(answers), log_(log) {}

  // The answer to `request`; `server` is the server that asks, for its counts, and `hold` what
  // the connection holds: the version of the list it was last answered from, with its prepared
  // answers, taken again only when another version is in service.
  ServedAnswer Answer(const WebRequest& request, const HttpServer& server,
                      ConnectionHold& hold) const;

 private:
  ListInService& list_;
  AnswerCache& answers_;
  ServeLog& log_;
};

// The body of /healthz: whether the newest list on disk is in service, and which one is.
std::string HealthDocument(const ServiceHealth& health, const ServedList& list);

// The body of /metrics, in the Prometheus text format (docs/http.md lists the metrics).
std::string MetricsText(const ServiceCounts& counts, const ServiceHealth& health,
                        const ServedList& list);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_WEB_SERVICE_FRONT_H_
