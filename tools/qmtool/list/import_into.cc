#include "list/import_into.h"

#include <exception>
#include <string>

#include "common/plural.h"
#include "common/printable_text.h"
#include "common/tool_error.h"
#include "datafile/memory_file_system.h"
#include "list/banner_entries.h"
#include "list/builder.h"
#include "list/dump.h"
#include "list/next_issue.h"
#include "list/text_files.h"

namespace qm::tool {
namespace {

std::string Many(int count, std::string_view one, std::string_view many) {
  return Counted(static_cast<size_t>(count), one, many);
}

// The month of the next issue: `asked` when given, else the one after `last_month`; refused
// when it is not after it, or lies past the years a data file gives back.
Month NextMonth(const std::string& last_file, Month last_month, std::optional<Month> asked) {
  if (asked && *asked <= last_month) {
    throw ToolError(FaultKind::kUsage, "",
                    "--issue-month " + MonthText(*asked) + " is not after " +
                        MonthText(last_month) + ", the month of the current issue of " + last_file,
                    "give a later month, or leave it out for " + MonthText(last_month + 1));
  }
  Month month = asked.value_or(last_month + 1);
  // A month asked for is in those years already; the one after the last may not be.
  if (!InListYears(month)) {
    throw ToolError(FaultKind::kFile, last_file,
                    "the month after its current issue, " + MonthText(month) + ", lies past " +
                        std::to_string(LastListYear) +
                        "-12, the last month a data file's two-digit year gives back",
                    "nothing written");
  }
  return month;
}

// Builds LAST as build does; a data file given in its place is refused with the way to the
// route list it holds, rather than with the faults of its bytes read as lines.
void RequireSoundLast(const std::string& path, const RouteList& last, const CommandIo& io) {
  try {
    BuildDataFile(last);
  } catch (const ListError&) {
    bool data_file = false;
    try {
      MemoryFileSystem files;
      files.Add(path, io.Inputs().DataFileBytes(path));
      DumpDataFile(files, path);
      data_file = true;
    } catch (const std::exception&) {
      // Not a data file that dump reads: the faults of the list stand.
    }
    if (!data_file) throw;
    throw ToolError(FaultKind::kFile, path, "this is a data file, not the route list of an issue",
                    "turn it into one with qmtool dump " + path +
                        " -o LAST.routes, and give --into LAST.routes");
  }
}

}  // namespace

int RunImportInto(const ListArguments& arguments, CommandIo& io, std::optional<Month> issue_month,
                  const ListHeader& header) {
  // The last issue must build as it is: what comes through of it comes through as written.
  ListText last_text = io.Inputs().ListFile(arguments.Into);
  RouteList last = ParseRouteList(last_text, arguments.Into);
  RequireSoundLast(arguments.Into, last, io);
  Month last_month = CurrentMonthOf(last);
  Month month = NextMonth(arguments.Into, last_month, issue_month);

  ListText text = io.Inputs().ListFile(arguments.Input);
  ImportedList imported = ImportManagerList(text.Text, month);
  NextIssue next;
  if (imported.Refusal.Empty()) {
    std::optional<std::string_view> header_lines;
    if (!arguments.HeaderFile.empty()) header_lines = header.Lines;
    next = MakeNextIssue(last_text.Text, last, last_month, month, imported.Used, header_lines);
  }
  ListFaults left_out = imported.Faults;
  left_out.Add(next.Faults);
  ListFaults refusal = imported.Refusal;
  refusal.Add(next.Refusal);
  // A line too long to be read may hold reports that nobody has seen: it is never left out as
  // a line that was read.
  bool skippable = text.Faults.Empty() && refusal.Empty();
  if (!skippable || (!left_out.Empty() && !arguments.SkipBad)) {
    ListFaults errors = text.Faults;
    errors.Add(left_out);
    errors.Add(refusal);
    throw ListError(arguments.Input, errors)
        .NothingWritten(skippable ? "; --skip-bad writes the other lines" : "");
  }
  ReportLeftOut(arguments.Input, left_out, io.Errors());
  WriteOutput(io, arguments.Output, next.ListText);
  TextFilesPut put =
      PutNewTextFiles(TextDirectoryOf(arguments.Output), BannerTextFiles(next.BannerKeysAdded));
  if (arguments.Quiet) return 0;
  int months = month - last_month;
  int used = next.New + next.Repeated + next.Older;
  std::string left = std::to_string(left_out.Count());
  std::string line =
      PrintableText(arguments.Input) + ": " + Many(imported.LinesRead, "line", "lines") + " read" +
      (imported.HasHeader ? " after the header" : "") + ", " + std::to_string(used) + " used, " +
      left + " left out, " + Many(imported.DuplicatesMerged, "duplicate", "duplicates") +
      " merged; " + PrintableText(arguments.Output) + ": " + PrintableText(arguments.Into) + " " +
      Many(months, "month", "months") + " on, " + Many(next.New, "report", "reports") + " new, " +
      std::to_string(next.Repeated) + " repeated, " + std::to_string(next.Older) + " older, " +
      left + " left out; " + Many(next.FellOff, "old route", "old routes") + " fell off the end";
  if (next.LeftOutToFit > 0) {
    line += ", " + Many(next.LeftOutToFit, "route", "routes") +
            " of the oldest issues left out to fit a data file";
  }
  if (!arguments.HeaderFile.empty())
    line += "; the header of " + PrintableText(arguments.HeaderFile);
  io.Out() << line << TextFilesPutWords(put) << "\n";
  return 0;
}

}  // namespace qm::tool
