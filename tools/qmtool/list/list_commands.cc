/*
 * Defines the options and the run of the list commands build, dump, check, import, export and
 * generate. The option functions bind the command line to one `ListArguments`, which the matching
 * run function then reads. A run refuses a bad output path first, reads its input through
 * `CommandIo`, makes the whole result in memory and only then writes it, so faults found on the
 * way leave the output alone. Faults travel as exceptions, while the return value carries the exit
 * status. Import with `--into` branches off to `RunImportInto` once the checks common to both
 * forms are done.
 */
#include "list/list_commands.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "common/atomic_file.h"
#include "common/exit_status.h"
#include "common/input_file.h"
#include "common/option_values.h"
#include "common/plural.h"
#include "common/printable_text.h"
#include "common/tool_error.h"
#include "datafile/memory_file_system.h"
#include "datafile/text_file.h"
#include "list/banner_entries.h"
#include "list/builder.h"
#include "list/check.h"
#include "list/dump.h"
#include "list/generator.h"
#include "list/import_into.h"
#include "list/list_header.h"
#include "list/manager_list.h"
#include "list/text_files.h"

namespace qm::tool {
namespace {

// The file's bytes through the same file system interface the program reads with; a file that
// is not there is an error here, not an empty data file.
MemoryFileSystem FilesWith(const CommandIo& io, const std::string& path) {
  MemoryFileSystem files;
  files.Add(path, io.Inputs().DataFileBytes(path));
  return files;
}

// Writes `text` to the output file, or to standard output when none is named.
void Emit(const ListArguments& arguments, CommandIo& io, const std::string& text) {
  // An empty name stands for standard output, so commands that use this leave `-o` optional.
  if (arguments.Output.empty()) {
    io.Out() << text;
  } else {
    WriteOutput(io, arguments.Output, text);
  }
}

// The input of dump, check and export, which all read a data file.
void FileOption(CLI::App& command, ListArguments& arguments) {
  RequiredFile(command, "FILE", arguments.Input, "the data file, e.g. QM170.OVL");
}

// The optional form of `-o`, for dump and generate; build, import and export declare theirs with
// `RequiredFile` instead.
void OutputOption(CLI::App& command, ListArguments& arguments, const std::string& help) {
  command.add_option("-o,--output", arguments.Output, help)->type_name("FILE");
}

// Refuses, before anything is read or written, an output that is no file or is the input file
// itself.
void RefuseBadOutput(const ListArguments& arguments) {
  if (arguments.Output.empty()) return;
  RefuseOutputThatIsNoFile(arguments.Output);
  // Generate takes no input, so its empty `Input` is not compared. Inputs beyond this one, such as
  // the files of `--header` and `--into`, must be checked by the caller.
  if (!arguments.Input.empty()) RefuseOutputThatIsAnInput(arguments.Output, {arguments.Input});
}

// The one line a command prints when it is done, unless told to be quiet.
void Summary(const ListArguments& arguments, CommandIo& io, const std::string& line) {
  // Goes to standard output, so a command that prints its list there must not call this as well.
  if (!arguments.Quiet) io.Out() << line << "\n";
}

void QuietOption(CLI::App& command, ListArguments& arguments) {
  command.add_flag("-q,--quiet", arguments.Quiet, "print no summary line, only what is wrong");
}

// The faults of the text files that the list's file routes name, at the lines of those routes.
ListFaults TextFileFaults(const RouteList& list, const std::string& directory) {
  // Gathers faults instead of throwing at the first, so that the caller can report them together
  // with those of the list.
  ListFaults faults;
  for (const ListedRoute& route : list.Routes) {
    if (route.Kind != ListedRouteKind::kTextFile) continue;
    // Blanks at the end of the route are not part of the file name: "HELP.TXT  " is looked up as
    // "HELP.TXT".
    TextFileEntry entry{route.Key, std::string(TrimTrailingBlanks(route.Text))};
    // The builder refuses a name that is not plain; the disk is never asked about it.
    if (TextFileNameProblem(entry)) continue;
    if (std::optional<std::string> problem = TextFileProblem(directory, entry))
      faults.Add(route.Line, *problem);
  }
  return faults;
}

// The text files that the list's file routes name, where qm170 would open them.
std::vector<std::string> TextFilePaths(const RouteList& list, const std::string& directory) {
  // Holds one path per route, so a file named by two routes appears twice. Names that are not
  // plain are passed over, as in `TextFileFaults`.
  std::vector<std::string> paths;
  for (const ListedRoute& route : list.Routes) {
    std::string name(TrimTrailingBlanks(route.Text));
    if (route.Kind == ListedRouteKind::kTextFile && IsPlainFileName(name))
      paths.push_back(TextFilePath(directory, name));
  }
  return paths;
}

}  // namespace

const char* const kBuildDetails =
    "Reads the route list, reports every fault it finds (FILE:LINE: message, in line order), a "
    "*REF that names no key of the list among them, and writes nothing if there is any; "
    "otherwise writes the data file and says what it holds.\n";

// CLI11 keeps references to the fields it is given, so `arguments` must outlive the parsing of the
// command line. The same holds for the other option functions here.
void BuildOptions(CLI::App& command, ListArguments& arguments) {
  RequiredFile(command, "LIST", arguments.Input, "the route list to build from");
  RequiredFile(command, "-o,--output", arguments.Output, "the data file to write, e.g. QM170.OVL");
  // Left out, the field stays empty, and `RunBuild` then skips the text files and says so in its
  // summary.
  command
      .add_option("--text-dir", arguments.TextDirectory,
                  "check that the text files the list names are in DIR, as qm170 reads them")
      ->type_name("DIR");
  QuietOption(command, arguments);
}

int RunBuild(const ListArguments& arguments, CommandIo& io) {
  // Catches only the plain cases, before the list is read. Whether the output is one of the text
  // files the list names can be told only after parsing.
  RefuseBadOutput(arguments);
  RouteList list = ParseRouteList(io.Inputs().ListFile(arguments.Input), arguments.Input);
  size_t text_files = 0;
  if (!arguments.TextDirectory.empty()) {
    std::vector<std::string> paths = TextFilePaths(list, arguments.TextDirectory);
    // The data file would otherwise overwrite a text file that the list refers to. This comes
    // before the faults are gathered, so such an output is refused even when the list has faults
    // too.
    RefuseOutputThatIsAnInput(arguments.Output, paths);
    text_files = paths.size();
    // Added before `BuildDataFile`, which receives the list with its faults; nothing else in this
    // function looks at them. After that call they would go unreported.
    list.Faults.Add(TextFileFaults(list, arguments.TextDirectory));
  }
  BuildCounts counts;
  std::vector<uint8_t> bytes = BuildDataFile(list, &counts);
  // The view carries an explicit size because the bytes are binary and may hold zeros. It borrows
  // from `bytes`, which must stay alive and unchanged during the write.
  WriteOutput(io, arguments.Output,
              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!arguments.Quiet) {
    // Notes go to the error stream and leave the exit status at 0: a list without these keys still
    // builds.
    for (const std::string& note :
         MissingBannerKeyNotes(arguments.Input, [&](const std::string& key) {
           return std::any_of(list.Routes.begin(), list.Routes.end(),
                              [&](const ListedRoute& route) { return route.Key == key; });
         }))
      io.Errors() << note << "\n";
  }
  // Printed after the write, so the word "written" holds. The number of text files counts routes,
  // so a file named twice counts as two.
  Summary(
      arguments, io,
      arguments.Output + ": " + Counted(counts.Keys, "key", "keys") + ", " +
          Counted(counts.Routes, "route", "routes") + ", " +
          Counted(counts.TextBlocks, "text block", "text blocks") + ", " +
          Counted(counts.CallCells, "call cell", "call cells") + ", " +
          Counted(bytes.size(), "byte", "bytes") + " written; " +
          (arguments.TextDirectory.empty() ? "text files not checked (--text-dir DIR checks them)"
                                           : Counted(text_files, "text file", "text files") +
                                                 " checked in " + arguments.TextDirectory));
  return 0;
}

const char* const kDumpDetails =
    "Reads a data file as qm170 does and prints the route list it expresses; building that list "
    "gives the same file.\n";

void DumpOptions(CLI::App& command, ListArguments& arguments) {
  FileOption(command, arguments);
  OutputOption(command, arguments, "the route list to write (default: stdout)");
}

// The dump and the printed text are complete before `Emit` is entered, so a data file that cannot
// be read leaves neither a partial list on standard output nor a changed output file.
int RunDump(const ListArguments& arguments, CommandIo& io) {
  RefuseBadOutput(arguments);
  MemoryFileSystem files = FilesWith(io, arguments.Input);
  Emit(arguments, io, PrintRouteList(DumpDataFile(files, arguments.Input)));
  return 0;
}

const char* const kCheckDetails =
    "Reads a data file as qm170 does and lists every problem it has, one line each; exit status "
    "1 if there is any.\n";

// There is no output option, which is why `RunCheck` does without the refusals the other commands
// begin with.
void CheckOptions(CLI::App& command, ListArguments& arguments) {
  FileOption(command, arguments);
  command
      .add_option("--text-dir", arguments.TextDirectory,
                  "look for the text files in DIR (default: beside the data file)")
      ->type_name("DIR");
  QuietOption(command, arguments);
}

// Problems are this command's answer, so they go to standard output and are collected rather than
// thrown. A file that cannot be read at all still ends in an exception from `FilesWith`.
int RunCheck(const ListArguments& arguments, CommandIo& io) {
  MemoryFileSystem files = FilesWith(io, arguments.Input);
  CheckReport report = CheckDataFileAndCount(files, arguments.Input);
  // An empty `--text-dir` means the directory of the data file itself.
  std::string directory =
      arguments.TextDirectory.empty() ? TextDirectoryOf(arguments.Input) : arguments.TextDirectory;
  // Text file problems join those of the data file before anything is printed, so the list, the
  // count in the summary and the exit status agree.
  for (const TextFileEntry& entry : report.TextFiles) {
    if (std::optional<std::string> problem = TextFileProblem(directory, entry))
      report.Problems.push_back(*problem);
  }
  for (const std::string& problem : report.Problems)
    io.Out() << Located(arguments.Input, 0, problem) << "\n";
  // Quiet drops the notes and the summary but not the problems above. A missing banner key is only
  // a note and does not change the exit status.
  if (!arguments.Quiet) {
    for (const std::string& note : MissingBannerKeyNotes(
             arguments.Input,
             [&](const std::string& key) { return report.KeyNames.contains(key); }))
      io.Errors() << note << "\n";
  }
  Summary(arguments, io,
          arguments.Input + ": " + Counted(report.Records, "record", "records") + ", " +
              Counted(report.Keys, "key", "keys") + ", " +
              Counted(report.TextFiles.size(), "text file", "text files") + ", " +
              (report.Problems.empty() ? "no problems"
                                       : Counted(report.Problems.size(), "problem", "problems")));
  // Decided by the problems alone: with an empty list the summary says "no problems" and the
  // status is 0, while a single missing text file is enough for `kExitFailed`.
  return report.Problems.empty() ? 0 : kExitFailed;
}

const char* const kImportDetails =
    "Turns a manager list of lines DXCALL;MANAGER;YYYY-MM into a route list that builds as it "
    "is. A byte order mark, a header line naming the columns, CR LF, LF or CR line ends, blank "
    "lines, \",\" or a tab as the separator of a whole file, fields in double quotes and a "
    "trailing separator are read. The issue month (default: the newest month of the list) is "
    "issue 170; every route belongs to the issue as many months before it as its month lies, "
    "dated the first of its month, and each call's routes are written newest first. Months are "
    "1970-01 to 2069-12, the years a data file's two-digit year gives back. A line that cannot "
    "be used is an error and nothing is written, unless --skip-bad writes the other lines. "
    "--header FILE puts the header lines of FILE (header N = TEXT, and comments) first in the "
    "list; without it the list states no header and build gives it its default. The list ends "
    "with the HELP, KIP and DOR entries of qm170's banner, whose text files are written beside "
    "it unless they are there already. --into LAST makes the next issue of the route list LAST "
    "instead: its lines as written, one month on, with each line of the manager list applied as "
    "a report.\n";

void ImportOptions(CLI::App& command, ListArguments& arguments) {
  RequiredFile(command, "LIST", arguments.Input, "the manager list, e.g. LIST.csv");
  RequiredFile(command, "-o,--output", arguments.Output, "the route list to write");
  // Kept as text and parsed in `RunImport`, so that a bad month can be quoted in the error as it
  // was typed.
  command
      .add_option("--issue-month", arguments.IssueMonth,
                  "the month of issue 170 (default: the newest month of the list; with --into, "
                  "the month after LAST's current issue)")
      ->type_name("YYYY-MM");
  command.add_flag("--skip-bad", arguments.SkipBad,
                   "write the lines that can be used and list the others, instead of nothing");
  command
      .add_option("--header", arguments.HeaderFile,
                  "put the header lines of FILE (header N = TEXT, comments) first in the list")
      ->type_name("FILE");
  command
      .add_option("--into", arguments.Into,
                  "make the next issue of the route list LAST, one month on, with the reports "
                  "applied")
      ->type_name("LAST");
  QuietOption(command, arguments);
}

// Every check of the command line comes before the first file is read, then the header file, then
// the manager list. The list is written before its text files, and the summary comes last.
int RunImport(const ListArguments& arguments, CommandIo& io) {
  RefuseBadOutput(arguments);
  // `RefuseBadOutput` compares the output with the manager list only; the header file and LAST are
  // read as well and must not be overwritten either.
  if (!arguments.HeaderFile.empty())
    RefuseOutputThatIsAnInput(arguments.Output, {arguments.HeaderFile});
  if (!arguments.Into.empty()) RefuseOutputThatIsAnInput(arguments.Output, {arguments.Into});
  // The banner's text files are put in the output's directory, so a list written under one of
  // their names would take that file's place.
  RefuseOutputThatIsATextFile(arguments.Output, BannerTextFiles(BannerKeys()));
  // Left empty when no month is given: a plain import then takes the newest month of the manager
  // list, and `--into` the month after LAST's current issue.
  std::optional<Month> issue_month;
  if (!arguments.IssueMonth.empty()) {
    issue_month = ParseMonth(arguments.IssueMonth);
    // The order matters, since `issue_month` may be dereferenced only once it is known to hold a
    // month. A date that is well formed but out of range, such as 2070-01, is refused with the
    // same message as one that cannot be parsed.
    if (!issue_month || !InListYears(*issue_month)) {
      throw ToolError(FaultKind::kUsage, "",
                      "--issue-month " + arguments.IssueMonth + " is not a month from " +
                          std::to_string(FirstListYear) + "-01 to " + std::to_string(LastListYear) +
                          "-12",
                      "write it as YYYY-MM, as in 2026-12");
    }
  }
  // Without `--header` it keeps its default state and is still passed on.
  ListHeader header;
  if (!arguments.HeaderFile.empty()) {
    ListText header_text = io.Inputs().ListFile(arguments.HeaderFile);
    header = ReadListHeader(header_text.Text, arguments.HeaderFile);
    // Faults from reading the file and from its header lines are thrown together, under the name
    // of the header file. They must not be mixed with those of the manager list, whose line
    // numbers belong to another file.
    header_text.Faults.Add(header.Faults);
    if (!header_text.Faults.Empty()) throw ListError(arguments.HeaderFile, header_text.Faults);
  }
  // From here on the code makes a fresh list; `RunImportInto` reads the manager list itself and
  // does its own writing and summary.
  if (!arguments.Into.empty()) return RunImportInto(arguments, io, issue_month, header);
  ListText text = io.Inputs().ListFile(arguments.Input);
  ImportedList imported = ImportManagerList(text.Text, issue_month, header.Lines);
  // A line too long to be read may hold routes that nobody has seen: it is never left out as
  // a line that was read.
  bool skippable = text.Faults.Empty() && imported.Refusal.Empty();
  // Two cases end here. Lines too long to read, or a refusal of the whole file, throw even with
  // `--skip-bad`; lines that merely cannot be used throw only without it. So two bad lines out of
  // ten stop a plain run, while with `--skip-bad` the other eight are used.
  if (!skippable || (!imported.Faults.Empty() && !arguments.SkipBad)) {
    ListFaults errors = text.Faults;
    errors.Add(imported.Faults);
    errors.Add(imported.Refusal);
    // The hint is given only when `--skip-bad` would have helped.
    throw ListError(arguments.Input, errors)
        .NothingWritten(skippable ? "; --skip-bad writes the other lines" : "");
  }
  // Faults left at this point were accepted with `--skip-bad`; they are still listed on the error
  // stream, even with `--quiet`.
  ReportLeftOut(arguments.Input, imported.Faults, io.Errors());
  WriteOutput(io, arguments.Output, imported.ListText);
  // Puts the banner's text files beside the list, leaving those already there as they are. It
  // follows the write of the list, so a failed write leaves no stray text files behind.
  TextFilesPut put =
      PutNewTextFiles(TextDirectoryOf(arguments.Output), BannerTextFiles(BannerKeys()));
  Summary(arguments, io,
          PrintableText(arguments.Input) + ": " + Counted(imported.LinesRead, "line", "lines") +
              " read" + (imported.HasHeader ? " after the header" : "") + ", " +
              std::to_string(imported.LinesUsed) + " used, " +
              std::to_string(imported.LinesLeftOut) + " left out, " +
              Counted(imported.DuplicatesMerged, "duplicate", "duplicates") + " merged; " +
              PrintableText(arguments.Output) + ": " + Counted(imported.Routes, "route", "routes") +
              " of " + Counted(imported.Calls, "call", "calls") + " written" +
              (arguments.HeaderFile.empty()
                   ? ""
                   : " under the header of " + PrintableText(arguments.HeaderFile)) +
              TextFilesPutWords(put));
  return 0;
}

const char* const kExportDetails =
    "Writes every route of a data file that names a manager's call (a \"*\" reference counts "
    "as the call it names) as a line DXCALL;MANAGER;YYYY-MM with the month of its issue, sorted "
    "by call and then month, newest first, and says how many routes were not exportable and "
    "why.\n";

void ExportOptions(CLI::App& command, ListArguments& arguments) {
  FileOption(command, arguments);
  RequiredFile(command, "-o,--output", arguments.Output,
               "the manager list to write, e.g. LIST.csv");
  QuietOption(command, arguments);
}

// The export is made in full before the output is touched. Routes that cannot be exported are no
// failure: they are counted in the summary and the status stays 0.
int RunExport(const ListArguments& arguments, CommandIo& io) {
  RefuseBadOutput(arguments);
  MemoryFileSystem files = FilesWith(io, arguments.Input);
  // The routes as dump reads them, so that both follow the program's own reading of the file.
  ExportedList exported = ExportManagerList(DumpDataFile(files, arguments.Input));
  WriteOutput(io, arguments.Output, exported.Text);
  std::string line =
      arguments.Output + ": " + Counted(exported.Written, "route", "routes") + " written";
  int left = 0;
  std::string reasons;
  // Adds up the total and joins the reasons, with a colon before the first and commas between the
  // rest. Counts of 3 and 2 give "5 not exportable: " and two phrases; with no reasons the text
  // ends after "0 not exportable".
  for (const auto& [reason, count] : exported.NotExportable) {
    left += count;
    reasons += (reasons.empty() ? ": " : ", ") + NotExportableWords(reason, count);
  }
  Summary(arguments, io, line + "; " + std::to_string(left) + " not exportable" + reasons);
  return 0;
}

const char* const kGenerateDetails =
    "Prints a synthetic route list that fills the whole index; the same seed gives the same "
    "list. With -o it also writes the text files the list names (HELP.TXT, KIP.TXT, DOR.TXT) "
    "beside the list, so that a data file built into the same directory checks; one that is "
    "there already is left as it is, and an output that is one of them is refused. Printed to "
    "standard output, the list names them in a "
    "comment and leaves them to you.\n";

void GenerateOptions(CLI::App& command, ListArguments& arguments) {
  // `capture_default_str` takes the value the field has at this moment for the help text, so
  // `Seed` must hold its default before this function is called.
  command.add_option("--seed", arguments.Seed, "the seed; the same seed gives the same list")
      ->capture_default_str()
      ->type_name("N");
  OutputOption(command, arguments,
               "the route list to write, with its text files beside it (default: stdout)");
  QuietOption(command, arguments);
}

int RunGenerate(const ListArguments& arguments, CommandIo& io) {
  RefuseBadOutput(arguments);
  // Must come before the list is written: a list named like one of its own text files would be
  // found "already there" afterwards, and that text file would be missing.
  if (!arguments.Output.empty())
    RefuseOutputThatIsATextFile(arguments.Output, GeneratedTextFiles());
  Emit(arguments, io, GenerateRouteList(arguments.Seed));
  // On standard output the list is all that is printed: a summary would become part of it, and
  // there is no directory to put text files in.
  if (arguments.Output.empty()) return 0;
  // Uses the same set of files as the refusal above, so the two must stay in step.
  TextFilesPut put = PutNewTextFiles(TextDirectoryOf(arguments.Output), GeneratedTextFiles());
  Summary(arguments, io, arguments.Output + " written" + TextFilesPutWords(put));
  return 0;
}

}  // namespace qm::tool
