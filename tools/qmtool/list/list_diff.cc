/*
 * Compares two issues of a list and writes the differences as text, CSV or JSON. ListIssue reads
 * the whole data file once and cuts its index into runs of records per key. CompareIssues puts the
 * keys of both issues in order and walks them in step, passing over a pair at once when the stored
 * bytes prove it equal. Other keys are resolved into routes, and a pair that still says the same
 * adds at most to the renumbering counts. Changed references are gathered on the way and looked up
 * in the newer issue after the walk. The three writers work from the finished ListDiff alone,
 * turning its code page 437 strings into UTF-8 as they go.
 */
#include "list/list_diff.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <tuple>

#include "base/code_page.h"
#include "base/text.h"
#include "common/csv_field.h"
#include "common/plural.h"
#include "datafile/six_bit.h"
#include "datafile/text_block.h"
#include "list/builder.h"
#include "lookup/route_walk.h"
#include "readers/json_output.h"
#include "readers/route_words.h"

namespace qm::tool {
namespace {

using nlohmann::ordered_json;

// What a route says, as the lookup layer reads it: its meaning, the call it names, the words
// that only a text carries, the reference it follows, and the date of its issue.
struct RouteSays {
  RouteMeaning Meaning;
  std::string Call;
  bool CallAlone;
  std::string CallbookYear;
  std::string Reference;
  std::string Text;
  std::string Date;

  // Neither the issue number nor the Kind is a member, so a route that only moved to another issue
  // number, or from inline text to a text block, compares equal as long as it says the same.
  auto operator<=>(const RouteSays&) const = default;
};

// A route whose meaning is all in its call or its rewrite ("N4DXM", "H", "PIRATE") has no
// words of its own; any other is read as written.
bool SaysWithWords(const Route& route) {
  switch (route.Meaning) {
    case RouteMeaning::kVia:
      // CallAlone is compared as a member of its own, so a route that gains or loses words beside
      // its call still counts as changed, although its text is left empty on one side.
      return !route.CallAlone;
    case RouteMeaning::kHomeCall:
    case RouteMeaning::kPirate:
      return false;
    case RouteMeaning::kNotVia:
    case RouteMeaning::kCallbook:
    case RouteMeaning::kTextFile:
    case RouteMeaning::kFreeText:
      break;
  }
  return true;
}

// A text file is shown without a heading, so the date of its entry is never seen.
RouteSays SaysOf(const Route& route) {
  // The values are matched to the members by position, and five of the members are strings: a
  // swapped pair would compile and compare the wrong things. A missing reference becomes an empty
  // string, and the date loses its trailing blanks, so padding alone makes no difference.
  return {route.Meaning,
          route.Call,
          route.CallAlone,
          route.CallbookYear,
          route.FollowUp.value_or(""),
          SaysWithWords(route) ? std::string(ReaderText(route)) : std::string(),
          route.Meaning == RouteMeaning::kTextFile ? std::string()
                                                   : std::string(TrimTrailingBlanks(route.Date))};
}

// Routes are paired by position, so the same routes in another order are a change. True also
// promises equal lengths, on which CompareIssues relies when it indexes both lists with one
// counter.
bool SaySame(const std::vector<Route>& before, const std::vector<Route>& after) {
  if (before.size() != after.size()) return false;
  for (size_t k = 0; k < before.size(); ++k) {
    RouteSays was = SaysOf(before[k]);
    RouteSays is = SaysOf(after[k]);
    // A route of the current issue in both is dated as the issue is, whose change is told once.
    if (before[k].Current && after[k].Current) was.Date = is.Date;
    if (was != is) return false;
  }
  return true;
}

// These words go into the text, the CSV and the JSON output alike, so rewording one changes all
// three formats.
std::string_view ChangeName(KeyChange change) {
  switch (change) {
    case KeyChange::kAdded:
      return "added";
    case KeyChange::kRemoved:
      return "removed";
    case KeyChange::kChanged:
      break;
  }
  return "changed";
}

// The renumbering in one line: the common case, every route the same number of issues
// further back, in few words; any other move issue by issue.
std::string RenumberingLine(const std::vector<Renumbering>& moves) {
  // The set keeps one entry per distinct distance. Moves 12 to 11 and 11 to 10 both give 1, so the
  // short form is used with the first move as its example; 12 to 11 and 10 to 8 give 1 and 2, and
  // each move is spelled out.
  int routes = 0;
  std::set<int> shifts;
  for (const Renumbering& move : moves) {
    routes += move.Routes;
    shifts.insert(move.Before - move.After);
  }
  std::string line = "renumbered: " + Counted(static_cast<size_t>(routes), "route", "routes") +
                     " unchanged under other issues of the same dates: ";
  if (shifts.size() == 1) {
    int shift = *shifts.begin();
    // A positive distance means the issue number fell: 12 before and 11 after is one issue further
    // back. The distance is not zero, because CompareIssues records only routes whose issue number
    // differs.
    return line + "each " + Counted(static_cast<size_t>(std::abs(shift)), "issue", "issues") +
           (shift > 0 ? " further back" : " further forward") + " (issue " +
           std::to_string(moves.front().Before) + " of " + Cp437ToUtf8(moves.front().Date) +
           " is now " + std::to_string(moves.front().After) + ")\n";
  }
  for (size_t k = 0; k < moves.size(); ++k) {
    line += (k == 0 ? "" : ", ") + std::string("issue ") + std::to_string(moves[k].Before) +
            " of " + Cp437ToUtf8(moves[k].Date) + " is now " + std::to_string(moves[k].After);
  }
  return line + "\n";
}

void PrintRoutes(std::string_view side, const std::vector<Route>& routes, std::string& out) {
  for (const Route& route : routes) {
    // The widths keep the columns in line: "before" fills its 6 places, and "after" is padded by
    // one blank.
    out += "  " + PaddedWithBlanks(std::string(side), 6) + "  " + IssueColumns(route) + "  " +
           PaddedWithBlanks(std::string(KindName(route)), 7) + "  " +
           Cp437ToUtf8(ReaderText(route)) + "\n";
  }
}

void AppendCsvLine(std::initializer_list<std::string_view> fields, std::string& out) {
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) out += ',';
    first = false;
    AppendCsvField(field, out);
  }
  // Lines end in CR LF, the line end RFC 4180 gives for CSV, whatever the platform.
  out += "\r\n";
}

void AppendRouteCsv(const ChangedKey& key, std::string_view side, const Route& route,
                    std::string& out) {
  // The list holds views, several of them of strings made right here. Those strings live until the
  // call ends, so the fields must be built inside the call and not kept in a list beforehand.
  // Their order is that of the column names in ListDiffCsv.
  AppendCsvLine(
      {ChangeName(key.Change), Cp437ToUtf8(key.Key), side, std::to_string(route.Issue),
       Cp437ToUtf8(route.Date), route.Current ? "current" : "older", KindName(route),
       MeaningName(route.Meaning), Cp437ToUtf8(route.Call), Cp437ToUtf8(ReaderText(route))},
      out);
}

ordered_json RoutesJson(const std::vector<Route>& routes) {
  // Starting from an explicit array makes a key without routes on one side print as [] and not as
  // null.
  ordered_json json = ordered_json::array();
  for (const Route& route : routes) json.push_back(RouteJson(route));
  return json;
}

// The whole of a file, as far as it goes.
std::vector<uint8_t> WholeFile(FileSystem& files, const std::string& path) {
  std::unique_ptr<ReadableFile> file = files.Open(path, MissingFile::kReadsAsEmpty);
  constexpr size_t kChunk = size_t{1} << 20;
  std::vector<uint8_t> bytes;
  for (;;) {
    size_t at = bytes.size();
    // The buffer grows by a full chunk before each read and is cut back to what arrived. A read
    // shorter than the chunk is taken for the end of the file: 2.5 MiB takes three reads, and
    // exactly 1 MiB takes two, the second bringing nothing.
    bytes.resize(at + kChunk);
    size_t got = file->ReadAt(static_cast<int64_t>(at), bytes.data() + at, kChunk);
    bytes.resize(at + got);
    if (got < kChunk) return bytes;
  }
}

// A byte of the file as a view reads it: zero beyond the end.
uint8_t ByteAt(const std::vector<uint8_t>& bytes, int64_t offset) {
  // The cast turns a negative offset into a huge unsigned number, so it reads as zero too.
  return static_cast<uint64_t>(offset) < bytes.size() ? bytes[static_cast<size_t>(offset)] : 0;
}

// `Length` bytes from `offset`, as a view reads a record.
template <size_t Length>
std::array<uint8_t, Length> BytesAt(const std::vector<uint8_t>& bytes, int64_t offset) {
  std::array<uint8_t, Length> record{};
  for (size_t k = 0; k < Length; ++k) record[k] = ByteAt(bytes, offset + static_cast<int64_t>(k));
  return record;
}

bool SameBytesAt(const std::vector<uint8_t>& a, int64_t a_offset, const std::vector<uint8_t>& b,
                 int64_t b_offset, size_t length) {
  auto within = [length](const std::vector<uint8_t>& bytes, int64_t offset) {
    return static_cast<uint64_t>(offset) + length <= bytes.size();
  };
  if (within(a, a_offset) && within(b, b_offset))
    return std::memcmp(a.data() + a_offset, b.data() + b_offset, length) == 0;
  // Where a record runs past the end of either file, the bytes are compared one at a time with
  // zeros for those that are not there. A record cut short thus equals one that really ends in
  // zeros, just as both decode alike.
  for (size_t k = 0; k < length; ++k) {
    auto step = static_cast<int64_t>(k);
    if (ByteAt(a, a_offset + step) != ByteAt(b, b_offset + step)) return false;
  }
  return true;
}

// The keys in order, bytes compared as unsigned codes and a prefix first, as std::string
// compares them; of a key standing in several runs of a file out of order, the last run.
std::vector<const ListIssue::KeyRecords*> InKeyOrder(
    const std::vector<ListIssue::KeyRecords>& keys) {
  std::vector<const ListIssue::KeyRecords*> ordered;
  ordered.reserve(keys.size());
  for (const ListIssue::KeyRecords& key : keys) ordered.push_back(&key);
  auto before = [](const ListIssue::KeyRecords* a, const ListIssue::KeyRecords* b) {
    return a->Key < b->Key;
  };
  auto not_before = [](const ListIssue::KeyRecords* a, const ListIssue::KeyRecords* b) {
    return a->Key >= b->Key;
  };
  // One neighbouring pair that is equal or descending is enough to need the sort; an index in
  // strict order is returned as it stands. The pointers lead into `keys`, which must outlive the
  // result.
  if (std::adjacent_find(ordered.begin(), ordered.end(), not_before) == ordered.end())
    return ordered;
  // Stability matters here: runs of the same key keep their file order, so the last of each group
  // of equals is the last run in the file. Runs A, B, A become A, A, B, and the second A is kept
  // with B.
  std::stable_sort(ordered.begin(), ordered.end(), before);
  std::vector<const ListIssue::KeyRecords*> last_of_each;
  for (size_t k = 0; k < ordered.size(); ++k) {
    if (k + 1 == ordered.size() || ordered[k + 1]->Key != ordered[k]->Key)
      last_of_each.push_back(ordered[k]);
  }
  return last_of_each;
}

}  // namespace

// Makes one pass over the index that notes the kind of each route and where its text lies. Text
// blocks are located but not decoded; that waits for Resolve or MayNameReference. The file is held
// in memory from here on, so later calls do not go back to `data.Files`.
ListIssue::ListIssue(const RouteData& data)
    : bytes_(std::make_shared<const std::vector<uint8_t>>(
          WholeFile(data.Files, data.Issue.DataFilePath))),
      issue_(data.Issue) {
  // The bytes are entered under the same path that `issue_` carries, so that the lookup layer,
  // given `files_` and `issue_` by Resolve, finds them there.
  files_.Add(issue_.DataFilePath, bytes_);
  // Any call cell decodes at a CharBias from 0 to 192; another may give a code that decoding
  // refuses, and a lookup would meet the refusal where it resolves the route.
  const bool cells_may_fail = !(issue_.Bias >= 0 && issue_.Bias <= MaxCharBias);
  records_.reserve(IndexRecordCount);
  for (RecordNumber record = FirstIndexRecord; record <= LastIndexRecord; ++record) {
    // Every record number is decoded, even in a file that ends early: BytesAt fills the rest with
    // zeros.
    IndexEntry entry = DecodeIndexRecord(
        BytesAt<IndexRecordLength>(*bytes_, RecordOffset(record, IndexRecordLength)), issue_.Bias);
    IndexedRecord indexed;
    indexed.Kind = *entry.EntryKind;
    switch (SourceOf(indexed.Kind)) {
      case RouteSource::kInline:
        // The decoded text is at hand only now, so the star is noted here; for the other sources
        // MayNameReference reads the stored bytes when it is asked.
        indexed.InlineStar = entry.AfterMarker().find('*') != std::string_view::npos;
        break;
      case RouteSource::kTextBlock:
        // Block references count in records of their own length from their own base, so the base
        // is added before the number is turned into a byte offset, with the text length here and
        // the cell length below.
        indexed.RouteOffset = RecordOffset(
            TextBlockBase + DecodeBlockRef(entry.AfterMarker(), issue_.Bias), TextRecordLength);
        indexed.RouteLength = TextRecordLength;
        break;
      case RouteSource::kCallCell:
        indexed.RouteOffset = RecordOffset(
            CallCellBase + DecodeBlockRef(entry.AfterMarker(), issue_.Bias), CallRecordLength);
        indexed.RouteLength = CallRecordLength;
        // The decoded call is dropped; the call is made only for the exception it may throw.
        if (cells_may_fail)
          DecodeCallCell(BytesAt<CallRecordLength>(*bytes_, indexed.RouteOffset), issue_.Bias);
        break;
    }
    // One entry is added for every record, in order and without gaps, because At finds a record by
    // its distance from FirstIndexRecord.
    records_.push_back(indexed);
    // The mark has to come off before the comparison, or a continuation entry would open a run of
    // its own. With records 7 and 8 under A, the second a continuation, and 9 under B, the runs
    // are A from 7 to 9 and B from 9 to 10, the end not included.
    TakeContinuationMark(entry.EntryKey);
    if (keys_.empty() || keys_.back().Key != entry.EntryKey) {
      keys_.push_back({std::move(entry.EntryKey), record, record + 1});
    } else {
      keys_.back().End = record + 1;
    }
  }
  int bias = static_cast<int>(issue_.Bias);
  // Only the runs are dropped. The entries of `records_` stay, since At depends on their
  // positions.
  std::erase_if(keys_, [bias](const KeyRecords& key) { return IsListEndKey(key.Key, bias); });
}

const ListIssue::IndexedRecord& ListIssue::At(RecordNumber record) const {
  return records_[static_cast<size_t>(record - FirstIndexRecord)];
}

// Only Record and Kind are filled in, so this answer holds as long as WalkGoesOnAfter looks at
// nothing else in a route. It lets KeysNaming follow the walk without resolving each record.
bool ListIssue::WalkGoesOn(RecordNumber record, RouteKind kind) {
  Route route;
  route.Record = record;
  route.Kind = kind;
  return qm::WalkGoesOnAfter(route);
}

// Decodes the index record afresh, since `records_` does not keep its text. The continuation mark
// is taken off the key first and handed to ResolveEntry as a flag.
Route ListIssue::Resolve(RecordNumber record) const {
  IndexEntry entry = DecodeIndexRecord(
      BytesAt<IndexRecordLength>(*bytes_, RecordOffset(record, IndexRecordLength)), issue_.Bias);
  bool continuation = TakeContinuationMark(entry.EntryKey);
  return ResolveEntry(RouteData{files_, issue_}, record, entry, continuation);
}

std::vector<Route> ListIssue::RoutesOf(const KeyRecords& key) const {
  std::vector<Route> routes;
  for (RecordNumber record = key.First; record < key.End; ++record) {
    routes.push_back(Resolve(record));
    // The test comes after the route is stored, so the route that stops the walk is still shown,
    // while later records of the run are not.
    if (!qm::WalkGoesOnAfter(routes.back())) break;
  }
  return routes;
}

// A quick proof of equality, not a test for change: false only sends CompareIssues on to resolve
// both keys and compare what they say. Any doubtful case may therefore return false, but a wrong
// true would hide a change. All records of the run are compared, even those a walk would not
// reach.
bool ListIssue::SameRoutes(const KeyRecords& key, const ListIssue& other,
                           const KeyRecords& other_key) const {
  if (issue_.Bias != other.issue_.Bias || issue_.IssueNumber != other.issue_.IssueNumber)
    return false;
  if (key.End - key.First != other_key.End - other_key.First) return false;
  // A walk stops on the first and the last index record: a key there is resolved as it is.
  auto at_an_end = [](const KeyRecords& run) {
    return run.First == FirstIndexRecord || run.End > LastIndexRecord;
  };
  if (at_an_end(key) || at_an_end(other_key)) return false;
  for (RecordNumber k = 0; k < key.End - key.First; ++k) {
    int64_t mine = RecordOffset(key.First + k, IndexRecordLength);
    int64_t theirs = RecordOffset(other_key.First + k, IndexRecordLength);
    if (!SameBytesAt(*bytes_, mine, *other.bytes_, theirs, IndexRecordLength)) return false;
    // The last byte of an index record picks the cell that holds its date, counted from
    // CallCellBase. The two records have just been found equal, so one offset serves both files.
    // The cell itself must still be compared, as its content can change while the record does not.
    int64_t date = RecordOffset(CallCellBase + ByteAt(*bytes_, mine + IndexRecordLength - 1),
                                CallRecordLength);
    if (!SameBytesAt(*bytes_, date, *other.bytes_, date, CallRecordLength)) return false;
    // The same record at the same CharBias points to a route of the same kind and length.
    const IndexedRecord& route = At(key.First + k);
    if (route.RouteLength > 0 && !SameBytesAt(*bytes_, route.RouteOffset, *other.bytes_,
                                              other.At(other_key.First + k).RouteOffset,
                                              static_cast<size_t>(route.RouteLength))) {
      return false;
    }
  }
  return true;
}

// Whether the route of `record` can name a reference: only a "*" in its stored text can start
// one, and no rewrite of the text brings one in.
bool ListIssue::MayNameReference(RecordNumber record) const {
  // A cheap filter ahead of Resolve: true means only that a reference is possible, and KeysNaming
  // then checks the resolved route. A wrong false would leave a key out of the list.
  const IndexedRecord& indexed = At(record);
  switch (SourceOf(indexed.Kind)) {
    case RouteSource::kInline:
      return indexed.InlineStar;
    case RouteSource::kTextBlock:
      return DecodeTextBlock(BytesAt<TextRecordLength>(*bytes_, indexed.RouteOffset)).find('*') !=
             std::string::npos;
    case RouteSource::kCallCell:
      break;
  }
  return indexed.Kind != RouteKind::kTextFile &&
         DecodeCallCell(BytesAt<CallRecordLength>(*bytes_, indexed.RouteOffset), issue_.Bias)
                 .find('*') != std::string::npos;
}

// Goes through the index once for all references together and stops within each key where a lookup
// would stop, so a route that is never shown does not count as naming anything.
std::map<std::string, std::vector<std::string>> ListIssue::KeysNaming(
    const std::set<std::string>& references) const {
  std::map<std::string, std::vector<std::string>> naming;
  for (const KeyRecords& key : keys_) {
    std::set<std::string> named;
    for (RecordNumber record = key.First; record < key.End; ++record) {
      if (MayNameReference(record)) {
        Route route = Resolve(record);
        // The insertion comes last, so only wanted references are noted. It fails on a repeat, and
        // a key with two routes naming the same reference is thus listed once for it.
        if (route.FollowUp && references.contains(*route.FollowUp) &&
            named.insert(*route.FollowUp).second) {
          naming[*route.FollowUp].push_back(key.Key);
        }
      }
      if (!WalkGoesOn(record, At(record).Kind)) break;
    }
  }
  return naming;
}

ListIssue ReadListIssue(const RouteData& data) { return ListIssue(data); }

ListDiff CompareIssues(const ListIssue& before, const ListIssue& after) {
  ListDiff diff;
  // Header strings are counted from 1, and the same number goes into the name shown.
  for (int e = 1; e <= HeaderStringCount; ++e) {
    if (before.Header()[e] != after.Header()[e]) {
      diff.Texts.push_back({"header " + std::to_string(e), before.Header()[e], after.Header()[e]});
    }
  }
  if (before.IssueDate() != after.IssueDate())
    diff.Texts.push_back({"issue date", before.IssueDate(), after.IssueDate()});

  // Both lists must be in strict key order without repeats for the walk below to pair them. They
  // point into the two issues, which stay alive for the whole call.
  std::vector<const ListIssue::KeyRecords*> old_keys = InKeyOrder(before.Keys());
  std::vector<const ListIssue::KeyRecords*> new_keys = InKeyOrder(after.Keys());
  std::map<std::tuple<int, int, std::string>, int> moves;
  std::set<std::string> references;  // the changed references, whose naming keys are told
  size_t o = 0;
  size_t n = 0;
  while (o < old_keys.size() || n < new_keys.size()) {
    const ListIssue::KeyRecords* old_key = o < old_keys.size() ? old_keys[o] : nullptr;
    const ListIssue::KeyRecords* new_key = n < new_keys.size() ? new_keys[n] : nullptr;
    // When the keys differ, the smaller one has no partner and is handled alone, while the other
    // waits for the next round. With A and C before and B and C after, A is removed, B is added,
    // and then the two Cs are compared.
    if (old_key && new_key && old_key->Key != new_key->Key) {
      if (old_key->Key < new_key->Key) {
        new_key = nullptr;
      } else {
        old_key = nullptr;
      }
    }
    // Both positions move on before any `continue`, or a key found unchanged would be met again
    // without end.
    o += old_key ? 1 : 0;
    n += new_key ? 1 : 0;
    if (old_key && new_key && before.SameRoutes(*old_key, after, *new_key)) continue;
    ChangedKey changed;
    changed.Key = old_key ? old_key->Key : new_key->Key;
    changed.Change = !old_key   ? KeyChange::kAdded
                     : !new_key ? KeyChange::kRemoved
                                : KeyChange::kChanged;
    if (old_key) changed.Before = before.RoutesOf(*old_key);
    if (new_key) changed.After = after.RoutesOf(*new_key);
    if (old_key && new_key && SaySame(changed.Before, changed.After)) {
      for (size_t k = 0; k < changed.Before.size(); ++k) {
        const Route& was = changed.Before[k];
        const Route& is = changed.After[k];
        // What the two routes say is already known to match, so only the issue number is left to
        // differ. Equal moves are counted together by old issue, new issue and old date; a new
        // entry starts at zero.
        if (was.Issue != is.Issue)
          ++moves[{was.Issue, is.Issue, std::string(TrimTrailingBlanks(was.Date))}];
      }
      continue;
    }
    // The key is noted before `changed` is moved into the diff, which leaves its strings
    // unspecified. References added or removed are not gathered, so their NamedBy stays empty.
    if (changed.Change == KeyChange::kChanged && changed.Key.starts_with('*'))
      references.insert(changed.Key);
    diff.Keys.push_back(std::move(changed));
  }
  if (!references.empty()) {
    // Done once after the walk, when all changed references are known, so the newer index is
    // searched a single time, and not at all when no reference changed.
    std::map<std::string, std::vector<std::string>> naming = after.KeysNaming(references);
    for (ChangedKey& key : diff.Keys) {
      if (key.Change != KeyChange::kChanged) continue;
      if (auto found = naming.find(key.Key); found != naming.end()) key.NamedBy = found->second;
    }
  }
  // The map sorts by the old issue number, rising. Reading it backwards puts the highest number
  // first, as Renumbered promises: 12 comes before 11.
  for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
    const auto& [was, is, date] = it->first;
    diff.Renumbered.push_back({was, is, date, it->second});
  }
  return diff;
}

std::string PrintListDiff(const ListDiff& diff) {
  std::string out;
  for (const ChangedText& text : diff.Texts) {
    out += text.Name + ": " + Quoted(Cp437ToUtf8(text.Before)) + " -> " +
           Quoted(Cp437ToUtf8(text.After)) + "\n";
  }
  if (!diff.Renumbered.empty()) out += RenumberingLine(diff.Renumbered);
  // One counter per KeyChange, indexed by its value, so a new kind of change needs a larger array.
  size_t counts[3] = {0, 0, 0};
  for (const ChangedKey& key : diff.Keys) {
    ++counts[static_cast<size_t>(key.Change)];
    out += std::string(ChangeName(key.Change)) + " " + Cp437ToUtf8(key.Key) + "\n";
    PrintRoutes("before", key.Before, out);
    PrintRoutes("after", key.After, out);
    if (!key.NamedBy.empty()) {
      out += "  named by";
      for (size_t k = 0; k < key.NamedBy.size(); ++k)
        out += (k == 0 ? " " : ", ") + Cp437ToUtf8(key.NamedBy[k]);
      out += "\n";
    }
  }
  // The count follows any real difference, even one in the header strings alone. Renumbering by
  // itself prints only its own line, and two issues without any difference give an empty string.
  if (!diff.Same()) {
    out += Counted(counts[static_cast<size_t>(KeyChange::kAdded)], "key", "keys") + " added, " +
           std::to_string(counts[static_cast<size_t>(KeyChange::kRemoved)]) + " removed, " +
           std::to_string(counts[static_cast<size_t>(KeyChange::kChanged)]) + " changed\n";
  }
  return out;
}

std::string ListDiffCsv(const ListDiff& diff) {
  std::string out;
  // The column names are written even when nothing differs. Each line below must fill the same ten
  // columns, with empty fields where one does not apply.
  AppendCsvLine(
      {"change", "key", "side", "issue", "date", "current", "kind", "meaning", "call", "text"},
      out);
  for (const ChangedText& text : diff.Texts) {
    // A changed text takes two lines, with its name in the key column and its content in the text
    // column.
    AppendCsvLine({"header", text.Name, "before", "", "", "", "", "", "", Cp437ToUtf8(text.Before)},
                  out);
    AppendCsvLine({"header", text.Name, "after", "", "", "", "", "", "", Cp437ToUtf8(text.After)},
                  out);
  }
  for (const Renumbering& move : diff.Renumbered) {
    std::string routes = std::to_string(move.Routes);
    // The text column carries the number of routes moved, the same on both lines; the issue column
    // tells the old number from the new.
    AppendCsvLine({"renumbered", "", "before", std::to_string(move.Before), Cp437ToUtf8(move.Date),
                   "", "", "", "", routes},
                  out);
    AppendCsvLine({"renumbered", "", "after", std::to_string(move.After), Cp437ToUtf8(move.Date),
                   "", "", "", "", routes},
                  out);
  }
  for (const ChangedKey& key : diff.Keys) {
    for (const Route& route : key.Before) AppendRouteCsv(key, "before", route, out);
    for (const Route& route : key.After) AppendRouteCsv(key, "after", route, out);
  }
  return out;
}

std::string ListDiffJson(const ListDiff& diff) {
  ordered_json json;
  // Stays true when only issue numbers moved, so "renumbered" can hold entries beside it.
  json["same"] = diff.Same();
  ordered_json texts = ordered_json::array();
  for (const ChangedText& text : diff.Texts) {
    texts.push_back({{"name", text.Name},
                     {"before", Cp437ToUtf8(text.Before)},
                     {"after", Cp437ToUtf8(text.After)}});
  }
  json["texts"] = std::move(texts);
  ordered_json renumbered = ordered_json::array();
  for (const Renumbering& move : diff.Renumbered) {
    renumbered.push_back({{"before", move.Before},
                          {"after", move.After},
                          {"date", Cp437ToUtf8(move.Date)},
                          {"routes", move.Routes}});
  }
  json["renumbered"] = std::move(renumbered);
  ordered_json keys = ordered_json::array();
  for (const ChangedKey& key : diff.Keys) {
    ordered_json named_by = ordered_json::array();
    for (const std::string& name : key.NamedBy) named_by.push_back(Cp437ToUtf8(name));
    keys.push_back({{"key", Cp437ToUtf8(key.Key)},
                    {"change", ChangeName(key.Change)},
                    {"before", RoutesJson(key.Before)},
                    {"after", RoutesJson(key.After)},
                    {"named_by", std::move(named_by)}});
  }
  json["keys"] = std::move(keys);
  // Non-ASCII characters are written as UTF-8 and not escaped. A byte sequence that is not valid
  // UTF-8 becomes the replacement character, where the default handler would throw and lose the
  // whole output.
  return json.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace qm::tool
