#include "logs/annotate.h"

#include "base/text.h"
#include "common/plural.h"

namespace qm::tool {
namespace {

bool IsOwnField(const AdifField& field) {
  if (field.Name.size() < kOwnFieldPrefix.size()) return false;
  return IsFieldName(field.Name.substr(0, kOwnFieldPrefix.size()), kOwnFieldPrefix);
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsLayoutBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsLayoutBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The blanks and line ends just before the record's end tag: what separates the fields added
// there, so that they follow the record's own layout.
std::string_view GapBeforeEnd(const AdifRecord& record) {
  size_t floor = record.Fields.empty() ? 0 : record.Fields.back().End;
  size_t at = record.EndTag;
  while (at > floor && IsLayoutBlank(record.Bytes[at - 1])) --at;
  return record.Bytes.substr(at, record.EndTag - at);
}

// How one listed QSO is written: the fields that change and those that are added.
struct Annotation {
  const IssueRoutes* Issue = nullptr;
  std::string Via;  // for QSL_VIA; empty: it stays as it is
  std::string BaseCall;
  // The card goes to the via route's call, whose address the reference's entry may give.
  bool ToViaCall = false;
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
  if (annotation.ToViaCall) add(kAddressField, issue.Address);
  add(kBaseCallField, annotation.BaseCall);
}

// The record as it was but for: a repaired length written as it was repaired, a missing <EOR>
// added, and, for a listed QSO (`annotation` not nullptr), its own QSL_VIA replaced by
// `annotation->Via` when that is not empty, the fields this program added before left out and
// the new ones added before its end tag.
void WriteRecord(const AdifRecord& record, const Annotation* annotation, std::string& out) {
  std::string_view bytes = record.Bytes;
  // Room for the fields added, so that a long record is not copied again as it grows.
  out.reserve(out.size() + bytes.size() + 4096);
  bool via_written = false;
  size_t copied = 0;
  for (const AdifField& field : record.Fields) {
    if (annotation && IsOwnField(field)) {
      out.append(bytes.substr(copied, field.Begin - copied));
      copied = field.End;
      while (copied < record.EndTag && IsLayoutBlank(bytes[copied])) ++copied;
    } else if (annotation && !via_written && !annotation->Via.empty() &&
               IsFieldName(field.Name, "QSL_VIA")) {
      out.append(bytes.substr(copied, field.Begin - copied));
      AppendField(out, field.Name, annotation->Via, field.Type);
      copied = field.End;
      via_written = true;
    } else if (field.Repaired) {
      out.append(bytes.substr(copied, field.Begin - copied));
      AppendField(out, field.Name, field.Value, field.Type);
      copied = field.End;
    }
  }
  out.append(bytes.substr(copied, record.EndTag - copied));
  if (annotation)
    AddFields(*annotation, !annotation->Via.empty() && !via_written, GapBeforeEnd(record), out);
  out.append(bytes.substr(record.EndTag));
  if (record.EndMissing) out += "<EOR>";
}

// The fields annotate reads, each the first of its name, found in one pass over the record.
struct QsoFields {
  const AdifField* Call = nullptr;
  const AdifField* Date = nullptr;
  const AdifField* Via = nullptr;
  bool Repaired = false;  // a length cut or a missing <EOR>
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
        break;
      default:
        break;
    }
  }
  return fields;
}

}  // namespace

AnnotateCounts AnnotateLog(AdifReader& reader, RouteBook& book, const AnnotateOptions& options,
                           ByteSink& out) {
  AnnotateCounts counts;
  AdifRecord record;
  std::string annotated;
  while (reader.Next(record)) {
    if (record.Header) {
      annotated.clear();
      WriteRecord(record, nullptr, annotated);
      out.Write(annotated);
      continue;
    }
    ++counts.Read;
    QsoFields fields = FieldsOf(record);
    std::string_view station = fields.Call ? Trimmed(fields.Call->Value) : std::string_view();
    const IssueRoutes* issue = nullptr;
    RouteBook::Found found;
    if (station.empty()) {
      ++counts.WithoutCall;
    } else {
      std::optional<Day> day =
          fields.Date ? ParseAdifDate(Trimmed(fields.Date->Value)) : std::nullopt;
      if (!day) ++counts.WithoutDate;
      found = book.Find(station);
      if (found.Routes) issue = found.Routes->InForce(day, options.Current);
      if (!issue) ++counts.NotListed;
    }
    if (!issue) {
      if (fields.Repaired) {
        annotated.clear();
        WriteRecord(record, nullptr, annotated);
        out.Write(annotated);
      } else {
        out.Write(record.Bytes);
      }
      continue;
    }
    Annotation annotation{issue, ViaCallFor(*issue, UpperCase(station)), found.BaseCall};
    annotation.ToViaCall = !annotation.Via.empty();
    counts.FromBaseCall += !found.BaseCall.empty();
    counts.NotViaWarnings += !issue->NotVia.empty();
    std::string_view own = fields.Via ? Trimmed(fields.Via->Value) : std::string_view();
    std::string own_destination = DestinationIn(own);
    // Text that names no call is kept for the operator to read; the card still goes as the
    // route says.
    if (!own.empty() && own_destination.empty() && (!options.Overwrite || annotation.Via.empty())) {
      ++counts.TextVia;
      annotation.Via.clear();
    } else if (annotation.Via.empty()) {
      ++counts.NoViaCall;
    } else if (!own.empty() && (!options.Overwrite || own_destination == annotation.Via)) {
      ++counts.AlreadySet;
      annotation.ToViaCall = own_destination == annotation.Via;
      annotation.Via.clear();
    } else {
      ++counts.Filled;
    }
    annotated.clear();
    WriteRecord(record, &annotation, annotated);
    out.Write(annotated);
  }
  out.Write(reader.Rest());
  return counts;
}

std::string AnnotateSummary(const std::string& log, const AnnotateCounts& counts, size_t repairs) {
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
  if (repairs > 0) line += ", " + Counted(repairs, "repair", "repairs");
  return line;
}

}  // namespace qm::tool
