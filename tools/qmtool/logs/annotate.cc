#include "logs/annotate.h"

#include "base/text.h"
#include "common/plural.h"
#include "common/printable_text.h"

namespace qm::tool {
namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsLayoutBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsLayoutBlank(text.back())) text.remove_suffix(1);
  return text;
}

// How one QSO is written: the fields that change and those that are added.
struct Annotation {
  // The issue in force; nullptr for a QSO no longer listed, whose fields are only taken out.
  const IssueRoutes* Issue = nullptr;
  std::string Via;         // for QSL_VIA; empty: it stays as it is
  bool RemoveVia = false;  // QSL_VIA goes
  std::string_view Address;
  std::string BaseCall;
};

void AddFields(const Annotation& annotation, bool add_via, std::string_view gap, std::string& out) {
  auto add = [&](std::string_view name, std::string_view value) {
    if (value.empty()) return;
    AppendField(out, name, value);
    out += gap;
  };
  const IssueRoutes& issue = *annotation.Issue;
  if (add_via) add("QSL_VIA", annotation.Via);
  add(kRouteField, issue.Text);
  add(kIssueField, std::to_string(issue.Issue));
  if (issue.Date) add(kIssueDateField, std::to_string(*issue.Date));
  add(kNotViaField, issue.NotVia);
  add(kAddressField, annotation.Address);
  add(kBaseCallField, annotation.BaseCall);
}

// The record as it was but for: a repaired length written as it was repaired, a missing <EOR>
// added, and, with an `annotation`, the fields this program added before left out, its own
// QSL_VIA replaced by `annotation->Via` when that is not empty or left out when it is to go,
// and, for a listed QSO, the new fields added before its end tag.
void WriteRecord(const AdifRecord& record, const Annotation* annotation, std::string& out) {
  std::string_view bytes = record.Bytes;
  // Room for the fields added, so that a long record is not copied again as it grows.
  out.reserve(out.size() + bytes.size() + 4096);
  bool via_written = false;
  size_t copied = 0;
  auto leave_out = [&](const AdifField& field) {
    out.append(bytes.substr(copied, field.Begin - copied));
    copied = field.End;
    while (copied < record.EndTag && IsLayoutBlank(bytes[copied])) ++copied;
  };
  for (const AdifField& field : record.Fields) {
    if (annotation && IsAnnotationField(field.Name)) {
      leave_out(field);
    } else if (annotation && !via_written && IsFieldName(field.Name, "QSL_VIA") &&
               (annotation->RemoveVia || !annotation->Via.empty())) {
      if (annotation->RemoveVia) {
        leave_out(field);
      } else {
        out.append(bytes.substr(copied, field.Begin - copied));
        AppendField(out, field.Name, annotation->Via, field.Type);
        copied = field.End;
      }
      via_written = true;
    } else if (field.Repaired) {
      out.append(bytes.substr(copied, field.Begin - copied));
      AppendField(out, field.Name, field.Value, field.Type);
      copied = field.End;
    }
  }
  out.append(bytes.substr(copied, record.EndTag - copied));
  if (annotation && annotation->Issue) {
    AddFields(*annotation, !annotation->Via.empty() && !via_written, GapBeforeEnd(record), out);
  }
  out.append(bytes.substr(record.EndTag));
  if (record.EndMissing) out += "<EOR>";
}

// The fields annotate reads, each the first of its name, found in one pass over the record.
struct QsoFields {
  const AdifField* Call = nullptr;
  const AdifField* Date = nullptr;
  const AdifField* Via = nullptr;
  const AdifField* Sent = nullptr;
  const AdifField* Route = nullptr;  // APP_QM170_ROUTE, of an earlier annotation
  bool Annotated = false;            // a field of an earlier annotation
  bool Repaired = false;             // a length cut or a missing <EOR>
};

QsoFields FieldsOf(const AdifRecord& record) {
  QsoFields fields;
  fields.Repaired = record.EndMissing;
  auto first = [](const AdifField*& found, const AdifField& field, std::string_view name) {
    if (found == nullptr && IsFieldName(field.Name, name)) found = &field;
  };
  for (const AdifField& field : record.Fields) {
    fields.Repaired |= field.Repaired;
    // Most names are of none of these sizes, and are passed over at once.
    switch (field.Name.size()) {
      case 4:
        first(fields.Call, field, "CALL");
        break;
      case 7:
        first(fields.Via, field, "QSL_VIA");
        break;
      case 8:
        first(fields.Date, field, "QSO_DATE");
        first(fields.Sent, field, "QSL_SENT");
        break;
      case 14:
      case 15:
      case 17:
      case 19:
        if (IsAnnotationField(field.Name)) {
          fields.Annotated = true;
          first(fields.Route, field, kRouteField);
        }
        break;
      default:
        break;
    }
  }
  return fields;
}

bool IsSent(const QsoFields& fields) {
  if (fields.Sent == nullptr) return false;
  std::string_view sent = Trimmed(fields.Sent->Value);
  return sent == "Y" || sent == "y";
}

// Whether the issue's NOT-via warnings name `call`.
bool WarnsOf(const IssueRoutes& issue, std::string_view call) {
  std::string_view warnings = issue.NotVia;
  while (!warnings.empty()) {
    size_t end = warnings.find(", ");
    if (UpperCase(Trimmed(warnings.substr(0, end))) == call) return true;
    warnings.remove_prefix(end == std::string_view::npos ? warnings.size() : end + 2);
  }
  return false;
}

}  // namespace

bool IsAnnotationField(std::string_view name) {
  switch (name.size()) {
    case 14:
      return IsFieldName(name, kIssueDateField);
    case 15:
      return IsFieldName(name, kRouteField) || IsFieldName(name, kIssueField);
    case 17:
      return IsFieldName(name, kNotViaField) || IsFieldName(name, kAddressField);
    case 19:
      return IsFieldName(name, kBaseCallField);
    default:
      return false;
  }
}

AnnotateCounts AnnotateLog(AdifReader& reader, RouteBook& book, const AnnotateOptions& options,
                           ByteSink& out, const DifferenceReport& differences) {
  AnnotateCounts counts;
  AdifRecord record;
  std::string annotated;
  auto write = [&](const Annotation* annotation, bool repaired) {
    if (annotation == nullptr && !repaired) {
      out.Write(record.Bytes);
      return;
    }
    annotated.clear();
    WriteRecord(record, annotation, annotated);
    out.Write(annotated);
  };
  while (reader.Next(record)) {
    if (record.Header) {
      write(nullptr, true);
      continue;
    }
    ++counts.Read;
    QsoFields fields = FieldsOf(record);
    // The card went as the annotation said: nothing the list says now changes that QSO.
    if (fields.Annotated && IsSent(fields)) {
      ++counts.Sent;
      write(nullptr, fields.Repaired);
      continue;
    }
    std::string_view station = fields.Call ? Trimmed(fields.Call->Value) : std::string_view();
    const IssueRoutes* issue = nullptr;
    RouteBook::Found found;
    std::optional<Day> day;
    if (station.empty()) {
      ++counts.WithoutCall;
    } else {
      day = fields.Date ? ParseAdifDate(Trimmed(fields.Date->Value)) : std::nullopt;
      if (!day) ++counts.WithoutDate;
      found = book.Find(station);
      if (found.Routes) issue = found.Routes->InForce(day, options.Current);
    }
    if (!issue) {
      if (fields.Annotated && !station.empty()) {
        // The call has left the list: what the list said of it goes, QSL_VIA stays.
        ++counts.NoLongerListed;
        Annotation unlisted;
        write(&unlisted, true);
        continue;
      }
      counts.NotListed += !station.empty();
      write(nullptr, fields.Repaired);
      continue;
    }
    std::string call = UpperCase(station);
    // A pirate's card is not to be sent: no call goes into its QSL_VIA.
    bool pirate = issue->Meaning == RouteMeaning::kPirate;
    std::string route_call = pirate ? std::string() : ViaCallFor(*issue, call);
    Annotation annotation{issue, route_call, false, {}, found.BaseCall};
    counts.FromBaseCall += !found.BaseCall.empty();
    counts.NotViaWarnings += !issue->NotVia.empty();
    std::string_view own = fields.Via ? Trimmed(fields.Via->Value) : std::string_view();
    std::string own_destination = DestinationIn(own);
    // A QSL_VIA that names the call the list's route named when the QSO was annotated is the
    // list's, and follows it; any other is the operator's.
    bool the_lists = !own_destination.empty() && fields.Route &&
                     RouteCallIn(Trimmed(fields.Route->Value), call) == own_destination;
    std::string_view destination;  // the call the card goes to, by what is written
    if (the_lists && (!options.Overwrite || route_call.empty())) {
      if (route_call.empty()) {
        ++counts.Removed;
        annotation.RemoveVia = true;
      } else if (route_call == own_destination) {
        ++counts.AlreadySet;
        annotation.Via.clear();
        destination = own_destination;
      } else {
        ++counts.Updated;
        destination = route_call;
      }
    } else if (!own.empty() && own_destination.empty() &&
               (!options.Overwrite || route_call.empty())) {
      // Text that names no call is kept for the operator to read; the card still goes as the
      // route says.
      ++counts.TextVia;
      destination = route_call;
      annotation.Via.clear();
    } else if (route_call.empty()) {
      ++counts.NoViaCall;
      destination = own_destination;
    } else if (!own.empty() && (!options.Overwrite || own_destination == route_call)) {
      ++counts.AlreadySet;
      destination = own_destination;
      annotation.Via.clear();
    } else {
      ++counts.Filled;
      destination = route_call;
    }
    if (!own_destination.empty() && !the_lists && annotation.Via.empty()) {
      // The operator's own call, kept: told when the list sends the card elsewhere (to the
      // station itself, for a home-call route of a plain call).
      std::string_view list_destination = route_call;
      if (list_destination.empty() && issue->ViaHomeCall) list_destination = call;
      if (pirate || WarnsOf(*issue, own_destination) ||
          (!list_destination.empty() && list_destination != own_destination)) {
        ++counts.Differing;
        if (differences) {
          AnnotateDifference difference{station, fields.Date ? Trimmed(fields.Date->Value) : "",
                                        own, issue->Text};
          if (!issue->NotVia.empty()) difference.Route += "; NOT via " + issue->NotVia;
          differences(difference);
        }
      }
    }
    if (!pirate) {
      // The card goes to the station itself when nothing names another call.
      if (destination.empty()) destination = call;
      bool to_station = destination == call;
      annotation.Address = book.AddressOf(
          to_station && !found.BaseCall.empty() ? std::string_view(found.BaseCall) : destination,
          day, options.Current, issue);
    }
    write(&annotation, true);
  }
  out.Write(reader.Rest());
  return counts;
}

std::string AnnotateSummary(const std::string& log, const AnnotateCounts& counts, size_t repairs,
                            bool differences_listed) {
  std::string line = log + ": " + Counted(counts.Read, "QSO", "QSOs") + " read, " +
                     std::to_string(counts.Filled) + " filled, " +
                     std::to_string(counts.AlreadySet) + " already set, " +
                     std::to_string(counts.TextVia) + " with a QSL_VIA that is no call, " +
                     std::to_string(counts.NoViaCall) + " with no call to send via, " +
                     std::to_string(counts.NotListed) + " not in the list, " +
                     std::to_string(counts.FromBaseCall) + " from the base call, " +
                     Counted(counts.NotViaWarnings, "NOT-via warning", "NOT-via warnings") + ", " +
                     std::to_string(counts.WithoutCall) + " without CALL, " +
                     std::to_string(counts.WithoutDate) + " without a date";
  // What only a log annotated before, or a QSL_VIA of the operator's, has: told when there is.
  auto add = [&line](size_t count, const std::string& what) {
    if (count > 0) line += ", " + std::to_string(count) + " " + what;
  };
  add(counts.Updated, "updated");
  add(counts.Removed, "removed");
  add(counts.Differing,
      differences_listed ? "differing from the list" : "differing from the list (--differences)");
  add(counts.NoLongerListed, "no longer listed");
  add(counts.Sent, "with QSL_SENT Y left alone");
  if (repairs > 0) line += ", " + Counted(repairs, "repair", "repairs");
  return line;
}

std::string DifferenceLine(const std::string& log, const AnnotateDifference& difference) {
  std::string line = log + ": differs: " + PrintableText(difference.Call);
  if (!difference.Date.empty()) line += " " + PrintableText(difference.Date);
  line += ": QSL_VIA \"" + PrintableText(difference.QslVia) +
          "\", the list: " + PrintableText(difference.Route);
  return line;
}

}  // namespace qm::tool
