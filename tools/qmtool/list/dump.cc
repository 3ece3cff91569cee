/*
 * Turns a data file back into a route list of header strings, routes and dates. DumpDataFile
 * checks the header, narrows the index range by the padding the builder put at its ends and scans
 * what is left into routes. The dates come last, because choosing them needs the issues and call
 * cells noted during the scan. A fault in the header or in a scanned record ends it with a
 * ListError, so no partial list comes back.
 */
#include "list/dump.h"

#include <algorithm>
#include <set>

#include "base/numbers.h"
#include "base/text.h"
#include "datafile/codec_error.h"
#include "datafile/header_load.h"
#include "datafile/record_view.h"
#include "datafile/six_bit.h"
#include "list/builder.h"
#include "lookup/index_scan.h"

namespace qm::tool {
namespace {

bool Same(std::span<const uint8_t, IndexRecordLength> record, const IndexRecordBytes& bytes) {
  return std::equal(record.begin(), record.end(), bytes.begin());
}

}  // namespace

RouteList DumpDataFile(FileSystem& files, const std::string& path) {
  RouteList list;
  list.FileName = path;
  // Record 0 stands for a fault of the file as a whole and keeps the record out of the message.
  auto fail = [&path](RecordNumber record, const std::string& message) {
    throw ListError(path, 0,
                    (record ? "index record " + std::to_string(record) + ": " : "") + message);
  };
  LoadedHeader header = LoadHeader(files, path, ServedIssue);
  if (header.Faults.contains(HeaderFault::kUnreadable))
    fail(0, "the header text holds fewer than 18 NULs");
  list.Header = header.Strings;
  if (header.Faults.contains(HeaderFault::kBiasOutOfRange))
    fail(0, "CharBias " + list.Header[15] + " is out of range");
  CharBias bias = header.Bias;
  std::optional<int> current = CurrentIssueOf(list.Header);
  std::optional<ListEnds> ends = BuildersEndsIn(header);

  std::set<int> issues;
  std::set<int> call_cells;
  if (current) issues.insert(*current);
  IssueState data_file;
  data_file.DataFilePath = path;
  data_file.Bias = bias;
  RouteData data{files, data_file};
  RecordNumber record = FirstIndexRecord;
  RecordNumber last = LastIndexRecord;
  {
    IndexView index(files, path);
    // Skips the builder's start record and the run of continuations behind it: if they fill 18 to
    // 20368, record becomes 20369. The loop stops at LastIndexRecord, so record does not leave the
    // index.
    if (ends && Same(index.Read(record), ends->Start)) {
      ++record;
      while (record < LastIndexRecord && Same(index.Read(record), ends->StartContinuation))
        ++record;
    }
    // Drops the two end records only as a pair and only when both lie in the range. If nothing
    // stands before them, last falls to record - 1 and the range is empty.
    if (ends && last - 1 >= record && Same(index.Read(last), ends->EndContinuation) &&
        Same(index.Read(last - 1), ends->End)) {
      last -= 2;
    }
  }
  // Route texts are read as the program reads them, a record at a time.
  ScanIndex(
      data, ScanDepth::kRoutes,
      [&](const ScannedRecord& scanned) {
        if (!scanned.Resolved)
          fail(scanned.Record, "no route marker, or a BlockRef without its three digits");
        const IndexEntry& entry = *scanned.Entry;
        // Noted so that the text in such a cell is not taken for a date further down.
        if (SourceOf(*entry.EntryKind) == RouteSource::kCallCell)
          call_cells.insert(DecodeBlockRef(entry.AfterMarker(), bias));
        const Route& walked = *scanned.Resolved;
        ListedRoute route;
        route.Text = TrimTrailingBlanks(walked.StoredText);
        route.Kind = walked.Meaning == RouteMeaning::kNotVia     ? ListedRouteKind::kNotVia
                     : walked.Meaning == RouteMeaning::kTextFile ? ListedRouteKind::kTextFile
                                                                 : ListedRouteKind::kVia;
        // A continuation entry joins the route before it when that route has its key.
        route.Key = walked.Key;
        if (walked.ContinuesEntryBefore &&
            (list.Routes.empty() || list.Routes.back().Key != route.Key))
          route.Key += ':';
        // An empty current compares unequal to any number, so without a current issue the route
        // keeps its own.
        if (walked.Issue != current) route.Issue = walked.Issue;
        issues.insert(walked.Issue);
        route.Line = scanned.Record;
        list.Routes.push_back(std::move(route));
        return true;
      },
      record, last);

  // Every issue an entry names has its date; so has any other cell below the call cells that
  // holds something and is no call cell, since only a date can put it there.
  CallView call_view(files, path);
  for (int issue = 0; issue <= 255; ++issue) {
    auto cell = call_view.Read(CallCellBase + issue);
    bool used = std::any_of(cell.begin(), cell.end(), [](uint8_t byte) { return byte != 0; });
    // If an entry names issue 160, cell 160 is listed whatever it holds; if none names 150, cell
    // 150 is listed when it has a byte other than 0 and no entry uses it as a call cell.
    if (issues.contains(issue) || (used && !call_cells.contains(issue))) {
      list.Dates[issue] = TrimTrailingBlanks(std::string(cell.begin(), cell.end()));
    }
  }
  return list;
}

}  // namespace qm::tool
