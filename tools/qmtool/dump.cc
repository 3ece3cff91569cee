/*
 * Turns a data file back into a route list. It reads the header first, because the CharBias it
 * holds is needed to decode index records, then strips the start and end entries a builder adds,
 * decodes the remaining records into routes, and last collects the dates. Issues and call cells
 * noted while decoding decide which cells count as dates.
 */
#include "dump.h"

#include <algorithm>
#include <set>

#include "base/fatal_error.h"
#include "base/numbers.h"
#include "base/text.h"
#include "builder.h"
#include "datafile/header_load.h"
#include "datafile/six_bit.h"
#include "lookup/resolve.h"

namespace qm::tool {
namespace {

bool Same(std::span<const uint8_t, IndexRecordLength> record, const IndexRecordBytes& bytes) {
  return std::equal(record.begin(), record.end(), bytes.begin());
}

}  // namespace

RouteList DumpDataFile(FileSystem& files, const std::string& path) {
  RouteList list;
  list.file_name = path;
  // Throws each time, so the code after a call to it runs only when the check passed. Record 0
  // stands for a fault outside the index.
  auto fail = [&path](RecordNumber record, const std::string& message) {
    throw ListError(path, 0,
                    (record ? "index record " + std::to_string(record) + ": " : "") + message);
  };
  try {
    TextView view(files, path);
    list.header = LoadHeaderStrings(view);
  } catch (const FatalError&) {
    fail(0, "the header text holds fewer than 18 NULs");
  }
  // A six-bit value reaches 63, and 192 + 63 = 255 is the highest code a byte holds.
  double bias_value = NumericValue(list.header[15]);
  if (bias_value < 0 || bias_value > 192)
    fail(0, "CharBias " + list.header[15] + " is out of range");
  auto bias = static_cast<CharBias>(bias_value);
  std::optional<int> current = CurrentIssueOf(list.header);
  // Stays empty when the builder could not have used this bias or the issue is unknown; each index
  // record is then decoded as a route.
  std::optional<ListEnds> ends;
  if (current && bias_value == RoundHalfEven(bias_value) && bias_value >= LowestBuildBias &&
      bias_value <= HighestBuildBias) {
    ends = ListEndsFor(static_cast<int>(bias_value), *current);
  }

  std::set<int> issues;
  std::set<int> call_cells;
  if (current) issues.insert(*current);
  // Route texts are read as the program reads them.
  IssueState data_file;
  data_file.DataFilePath = path;
  data_file.Bias = bias;
  RouteData data{files, data_file};
  IndexView index(files, path);
  RecordNumber record = FirstIndexRecord;
  if (ends && Same(index.Read(record), ends->start)) {
    ++record;
    while (record < LastIndexRecord && Same(index.Read(record), ends->start_continuation)) ++record;
  }
  RecordNumber last = LastIndexRecord;
  // The last two records are dropped only as a matching pair, and only if both lie at or after the
  // first record still to be read.
  if (ends && last - 1 >= record && Same(index.Read(last), ends->end_continuation) &&
      Same(index.Read(last - 1), ends->end)) {
    last -= 2;
  }
  for (; record <= last; ++record) {
    IndexEntry entry;
    Route route;
    try {
      entry = DecodeIndexRecord(index.Read(record), bias);
      route.text = ResolveRoute(data, entry);
      // Remembered so that the date scan below does not take a call cell for a date.
      if (SourceOf(*entry.EntryKind) == RouteSource::kCallCell)
        call_cells.insert(DecodeBlockRef(entry.AfterMarker(), bias));
    } catch (const FatalError&) {
      fail(record, "no route marker, or a BlockRef without its three digits");
    }
    route.text = TrimTrailingBlanks(route.text);
    route.kind = entry.EntryKind == RouteKind::kNotVia     ? Route::Kind::kNotVia
                 : entry.EntryKind == RouteKind::kTextFile ? Route::Kind::kTextFile
                                                           : Route::Kind::kVia;
    route.key = entry.EntryKey;
    // "K1ABC:" right after "K1ABC" is a further route of that key. The colon is dropped before the
    // route is stored, so a third record "K1ABC:" matches as well; one without such a predecessor
    // keeps its colon.
    if (route.key.ends_with(':') && !list.routes.empty() &&
        list.routes.back().key == route.key.substr(0, route.key.size() - 1)) {
      route.key.pop_back();
    }
    // A route of the current issue carries no issue of its own; without a current issue, each
    // route names its issue.
    if (entry.EntryIssue != current) route.issue = entry.EntryIssue;
    issues.insert(entry.EntryIssue);
    // There is no source line here, so the index record number takes its place.
    route.line = record;
    list.routes.push_back(std::move(route));
  }

  // Every issue an entry names has its date; so has any other cell below the call cells that
  // holds something and is no call cell, since only a date can put it there.
  CallView call_view(files, path);
  for (int issue = 0; issue <= 255; ++issue) {
    auto cell = call_view.Read(CallCellBase + issue);
    bool used = std::any_of(cell.begin(), cell.end(), [](uint8_t byte) { return byte != 0; });
    if (issues.contains(issue) || (used && !call_cells.contains(issue))) {
      list.dates[issue] = TrimTrailingBlanks(std::string(cell.begin(), cell.end()));
    }
  }
  return list;
}

}  // namespace qm::tool
