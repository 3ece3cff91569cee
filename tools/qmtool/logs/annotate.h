#ifndef QM170_TOOLS_QMTOOL_LOGS_ANNOTATE_H_
#define QM170_TOOLS_QMTOOL_LOGS_ANNOTATE_H_

// A log written back with the route in force for each QSO: QSL_VIA where it has none, and
// what the route says in this program's own application fields.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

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

// Whether `name` is one of the fields above, which annotate replaces when it annotates again:
// letter case aside, and no other APP_QM170_ name.
bool IsAnnotationField(std::string_view name);

// A QSO whose own QSL_VIA names a call that differs from where the route in force sends the
// card, as the log writes its fields.
struct AnnotateDifference {
  std::string_view Call;
  std::string_view Date;    // QSO_DATE, empty when the QSO has none
  std::string_view QslVia;  // the QSO's own
  std::string Route;        // the routes in force, their NOT-via warnings after them
};

struct AnnotateOptions {
  bool Current = false;    // the current issue, whatever the QSO's date
  bool Overwrite = false;  // replace a QSL_VIA the QSO has
};

// Told of each QSO counted as differing from the list, in log order.
using DifferenceReport = std::function<void(const AnnotateDifference&)>;

struct AnnotateCounts {
  size_t Read = 0;            // QSO records
  size_t Filled = 0;          // QSL_VIA written
  size_t Updated = 0;         // the list's QSL_VIA of an earlier annotation set to its new call
  size_t Removed = 0;         // the list's QSL_VIA of an earlier annotation taken out
  size_t AlreadySet = 0;      // a call to send via, but the QSO's own QSL_VIA kept
  size_t Differing = 0;       // the QSO's own QSL_VIA, kept, names a call the list does not send to
  size_t TextVia = 0;         // the QSO's own QSL_VIA, kept, names no call ("LOTW", an address)
  size_t NoViaCall = 0;       // listed, but the route in force names no call to send via
  size_t NotListed = 0;       // neither the call nor its base call listed (or, with --current,
                              // not in the current issue)
  size_t NoLongerListed = 0;  // not listed, but annotated before: its fields taken out
  size_t Sent = 0;            // annotated before and QSL_SENT Y: kept byte for byte
  size_t FromBaseCall = 0;    // the routes of the base call taken
  size_t NotViaWarnings = 0;  // the route in force warns of a call
  size_t WithoutCall = 0;     // no CALL field
  size_t WithoutDate = 0;     // with a CALL but no valid QSO_DATE
};

// Reads the log from `reader` and writes it to `out`, each listed QSO annotated; every other
// byte as it was. Throws AdifError from the reader: what `out` got then ends before the record
// that could not be read.
// `differences`, when given, is told of each QSO counted in AnnotateCounts::Differing.
AnnotateCounts AnnotateLog(AdifReader& reader, RouteBook& book, const AnnotateOptions& options,
                           ByteSink& out, const DifferenceReport& differences = nullptr);

// The summary line: "LOG: 10 QSOs read, ...". `differences_listed`: --differences was given.
std::string AnnotateSummary(const std::string& log, const AnnotateCounts& counts, size_t repairs,
                            bool differences_listed = false);

// One line of --differences, without its line end: "LOG: 5C5CW 20261201: QSL_VIA ...".
std::string DifferenceLine(const std::string& log, const AnnotateDifference& difference);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LOGS_ANNOTATE_H_
