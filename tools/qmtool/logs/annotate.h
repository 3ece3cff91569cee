#ifndef QM170_TOOLS_QMTOOL_ANNOTATE_H_
#define QM170_TOOLS_QMTOOL_ANNOTATE_H_

// A log written back with the route in force for each QSO: QSL_VIA where it has none, and
// what the route says in this program's own application fields.

#include <cstddef>
#include <string>

#include "logs/adif_reader.h"
#include "logs/adif_writer.h"
#include "logs/route_in_force.h"

namespace qm::tool {

// The application fields annotate adds, before the record's <EOR> and in this order.
inline constexpr const char* kRouteField = "APP_QM170_ROUTE";
inline constexpr const char* kIssueField = "APP_QM170_ISSUE";
inline constexpr const char* kIssueDateField = "APP_QM170_DATE";
inline constexpr const char* kNotViaField = "APP_QM170_NOT_VIA";
inline constexpr const char* kAddressField = "APP_QM170_ADDRESS";
inline constexpr const char* kBaseCallField = "APP_QM170_BASE_CALL";
// Every field of this program starts so; annotate replaces those it wrote before.
inline constexpr std::string_view kOwnFieldPrefix = "APP_QM170_";

struct AnnotateOptions {
  bool Current = false;    // the current issue, whatever the QSO's date
  bool Overwrite = false;  // replace a QSL_VIA the QSO has
};

struct AnnotateCounts {
  size_t Read = 0;            // QSO records
  size_t Filled = 0;          // QSL_VIA written
  size_t AlreadySet = 0;      // a call to send via, but the QSO's own QSL_VIA kept
  size_t NoViaCall = 0;       // listed, but the route in force names no call to send via
  size_t NotListed = 0;       // neither the call nor its base call listed (or, with --current,
                              // not in the current issue)
  size_t FromBaseCall = 0;    // the routes of the base call taken
  size_t NotViaWarnings = 0;  // the route in force warns of a call
  size_t WithoutCall = 0;     // no CALL field
  size_t WithoutDate = 0;     // with a CALL but no valid QSO_DATE
};

// Reads the log from `reader` and writes it to `out`, each listed QSO annotated; every other
// byte as it was. Throws AdifError from the reader: what `out` got then ends before the record
// that could not be read.
AnnotateCounts AnnotateLog(AdifReader& reader, RouteBook& book, const AnnotateOptions& options,
                           ByteSink& out);

// The summary line: "LOG: 10 QSOs read, ...".
std::string AnnotateSummary(const std::string& log, const AnnotateCounts& counts, size_t repairs);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_ANNOTATE_H_
