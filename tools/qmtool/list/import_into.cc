#include "list/import_into.h"

#include <algorithm>
#include <iostream>

#include "common/atomic_file.h"
#include "common/exit_status.h"
#include "common/input_file.h"
#include "common/plural.h"
#include "common/printable_text.h"
#include "list/banner_entries.h"
#include "list/builder.h"
#include "list/next_issue.h"
#include "list/text_files.h"

namespace qm::tool {
namespace {

std::string ErrorCount(size_t count) { return Counted(count, "error", "errors"); }

std::string Many(int count, std::string_view one, std::string_view many) {
  return Counted(static_cast<size_t>(count), one, many);
}

// Reports the faults of a list, each at its line, then their count, as build reports them.
int ListFailed(const std::string& file, std::vector<ListFault> faults) {
  std::stable_sort(faults.begin(), faults.end(),
                   [](const ListFault& a, const ListFault& b) { return a.Line < b.Line; });
  for (const ListFault& fault : faults)
    std::cerr << Located(file, fault.Line, fault.Message) << "\n";
  std::cerr << Located(file, 0, ErrorCount(faults.size()) + ", nothing written") << "\n";
  return kExitFailed;
}

}  // namespace

int ImportIntoCommand(const ListArguments& arguments, std::optional<Month> issue_month,
                      const ListHeader& header) {
  // The last issue must build as it is: what comes through of it comes through as written.
  ListText last_text = ReadListFile(arguments.Into);
  RouteList last = ParseRouteList(last_text.Text, arguments.Into);
  for (ListFault& fault : last_text.Faults) last.Faults.push_back(std::move(fault));
  try {
    BuildDataFile(last);
  } catch (const ListError& error) {
    return ListFailed(arguments.Into, error.Faults());
  }
  LastMonth last_month = CurrentMonthOf(last);
  if (!last_month.Value) {
    std::cerr << last_month.Problem << "; nothing written\n";
    return kExitFailed;
  }
  Month month = issue_month.value_or(*last_month.Value + 1);
  if (month <= *last_month.Value) {
    std::cerr << "--issue-month " << MonthText(month) << " is not after "
              << MonthText(*last_month.Value) << ", the month of the current issue of "
              << PrintableText(arguments.Into) << ": give a later month, or leave it out for "
              << MonthText(*last_month.Value + 1) << "\n";
    return kExitUsage;
  }
  if (!InListYears(month)) {
    std::cerr << "the month after " << PrintableText(arguments.Into) << "'s current issue, "
              << MonthText(month) << ", lies past " << LastListYear
              << "-12, the last month a data file's two-digit year gives back; nothing written\n";
    return kExitFailed;
  }

  ListText text = ReadListFile(arguments.Input);
  ImportedList imported = ImportManagerList(text.Text, month);
  NextIssue next;
  if (imported.Refusal.empty()) {
    std::optional<std::string_view> header_lines;
    if (!arguments.HeaderFile.empty()) header_lines = header.Lines;
    next =
        MakeNextIssue(last_text.Text, last, *last_month.Value, month, imported.Used, header_lines);
  }
  std::vector<ListFault> faults = imported.Faults;
  faults.insert(faults.end(), next.Faults.begin(), next.Faults.end());
  std::stable_sort(faults.begin(), faults.end(),
                   [](const ListFault& a, const ListFault& b) { return a.Line < b.Line; });
  std::vector<ListFault> refusal = imported.Refusal;
  refusal.insert(refusal.end(), next.Refusal.begin(), next.Refusal.end());
  // A line too long to be read may hold reports that nobody has seen: it is never left out as
  // a line that was read.
  bool skippable = text.Faults.empty() && refusal.empty();
  if (!skippable || (!faults.empty() && !arguments.SkipBad)) {
    std::vector<ListFault> errors = text.Faults;
    errors.insert(errors.end(), faults.begin(), faults.end());
    errors.insert(errors.end(), refusal.begin(), refusal.end());
    std::stable_sort(errors.begin(), errors.end(),
                     [](const ListFault& a, const ListFault& b) { return a.Line < b.Line; });
    for (const ListFault& fault : errors)
      std::cerr << Located(arguments.Input, fault.Line, fault.Message) << "\n";
    std::cerr << Located(arguments.Input, 0, ErrorCount(errors.size()) + ", nothing written")
              << (skippable ? "; --skip-bad writes the other lines" : "") << "\n";
    return kExitFailed;
  }
  for (const ListFault& fault : faults)
    std::cerr << Located(arguments.Input, fault.Line, "left out: " + fault.Message) << "\n";
  WriteFileAtomically(arguments.Output, next.ListText);
  TextFilesPut put =
      PutNewTextFiles(TextDirectoryOf(arguments.Output), BannerTextFiles(next.BannerKeysAdded));
  if (arguments.Quiet) return 0;
  int months = month - *last_month.Value;
  int used = next.New + next.Repeated + next.Older;
  std::string line =
      PrintableText(arguments.Input) + ": " + Many(imported.LinesRead, "line", "lines") + " read" +
      (imported.HasHeader ? " after the header" : "") + ", " + std::to_string(used) + " used, " +
      std::to_string(faults.size()) + " left out, " +
      Many(imported.DuplicatesMerged, "duplicate", "duplicates") + " merged; " +
      PrintableText(arguments.Output) + ": " + PrintableText(arguments.Into) + " " +
      Many(months, "month", "months") + " on, " + Many(next.New, "report", "reports") + " new, " +
      std::to_string(next.Repeated) + " repeated, " + std::to_string(next.Older) + " older, " +
      std::to_string(faults.size()) + " left out; " +
      Many(next.FellOff, "old route", "old routes") + " fell off the end";
  if (next.LeftOutToFit > 0) {
    line += ", " + Many(next.LeftOutToFit, "route", "routes") +
            " of the oldest issues left out to fit a data file";
  }
  if (!arguments.HeaderFile.empty())
    line += "; the header of " + PrintableText(arguments.HeaderFile);
  std::cout << line << TextFilesPutWords(put) << "\n";
  return 0;
}

}  // namespace qm::tool
