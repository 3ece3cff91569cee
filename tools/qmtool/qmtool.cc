// qmtool: builds, dumps and checks the route data files of qm170, turns manager lists into
// route lists and back, looks routes up for scripts, and fills them into ADIF logs.
//
// Exit status: 0 when the command did its work (and check found the file sound), 1 when it
// failed or check found problems, 2 when the command line is wrong. The readers (lookup,
// managed-by, find) tell found from not found: read_commands.h.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <string>

#include "base/text.h"
#include "common/atomic_file.h"
#include "common/input_file.h"
#include "common/nearest.h"
#include "common/option_values.h"
#include "common/printable_text.h"
#include "common/standard_streams.h"
#include "datafile/memory_file_system.h"
#include "list/builder.h"
#include "list/check.h"
#include "list/dump.h"
#include "list/generator.h"
#include "list/manager_list.h"
#include "list/text_files.h"
#include "logs/log_commands.h"
#include "readers/read_commands.h"
#include "web/serve_command.h"

namespace qm::tool {
namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

// What the commands take from the command line.
struct Arguments {
  std::string Input;
  std::string Output;
  std::string TextDirectory;  // empty: build checks no text file; check looks beside the file
  bool Quiet = false;
  std::string IssueMonth;  // YYYY-MM; empty: the newest month of the list
  bool SkipBad = false;    // import: write the lines that can be used, list the others
  uint32_t Seed = 1;
  ReaderArguments Reader;  // lookup, managed-by, find
  LogArguments Log;        // annotate, cards
  ServeArguments Serve;
};

// The file's bytes through the same file system interface the program reads with; a file that
// is not there is an error here, not an empty data file.
MemoryFileSystem FilesWith(const std::string& path) {
  MemoryFileSystem files;
  files.Add(path, ReadDataFileBytes(path));
  return files;
}

// Writes `text` to the output file, or to standard output when none is named.
void Emit(const Arguments& arguments, const std::string& text) {
  if (arguments.Output.empty()) {
    std::cout << text;
  } else {
    WriteFileAtomically(arguments.Output, text);
  }
}

void FileOption(CLI::App& command, Arguments& arguments) {
  command.add_option("FILE", arguments.Input, "the data file, e.g. QM170.OVL")->required();
}

void OutputOption(CLI::App& command, Arguments& arguments, const std::string& help) {
  command.add_option("-o,--output", arguments.Output, help)->check(NonEmptyValue());
}

// Refuses, before anything is read or written, an output that is no file or is the input file
// itself.
void RefuseBadOutput(const Arguments& arguments) {
  if (arguments.Output.empty()) return;
  RefuseOutputThatIsNoFile(arguments.Output);
  if (!arguments.Input.empty()) RefuseOutputThatIsAnInput(arguments.Output, {arguments.Input});
}

// The one line a command prints when it is done, unless told to be quiet.
void Summary(const Arguments& arguments, const std::string& line) {
  if (!arguments.Quiet) std::cout << line << "\n";
}

std::string Counted(size_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

void QuietOption(CLI::App& command, Arguments& arguments) {
  command.add_flag("-q,--quiet", arguments.Quiet, "print no summary line, only what is wrong");
}

constexpr const char* kBuildDetails =
    "Reads the route list, reports every fault it finds (FILE:LINE: message, in line order), a "
    "*REF that names no key of the list among them, and writes nothing if there is any; "
    "otherwise writes the data file and says what it holds.\n";

std::string ErrorCount(size_t count) {
  return std::to_string(count) + (count == 1 ? " error" : " errors");
}

// The faults of the text files that the list's file routes name, at the lines of those routes.
std::vector<ListFault> TextFileFaults(const RouteList& list, const std::string& directory) {
  std::vector<ListFault> faults;
  for (const ListedRoute& route : list.Routes) {
    if (route.Kind != ListedRouteKind::kTextFile) continue;
    std::optional<std::string> problem =
        TextFileProblem(directory, {route.Key, std::string(TrimTrailingBlanks(route.Text))});
    if (problem) faults.push_back({route.Line, *problem});
  }
  return faults;
}

// The text files that the list's file routes name, where qm170 would open them.
std::vector<std::string> TextFilePaths(const RouteList& list, const std::string& directory) {
  std::vector<std::string> paths;
  for (const ListedRoute& route : list.Routes) {
    if (route.Kind == ListedRouteKind::kTextFile)
      paths.push_back(TextFilePath(directory, std::string(TrimTrailingBlanks(route.Text))));
  }
  return paths;
}

int Build(const Arguments& arguments) {
  RefuseBadOutput(arguments);
  ListText text = ReadListFile(arguments.Input);
  RouteList list = ParseRouteList(text.Text, arguments.Input);
  for (ListFault& fault : text.Faults) list.Faults.push_back(std::move(fault));
  size_t text_files = 0;
  if (!arguments.TextDirectory.empty()) {
    std::vector<std::string> paths = TextFilePaths(list, arguments.TextDirectory);
    RefuseOutputThatIsAnInput(arguments.Output, paths);
    text_files = paths.size();
    for (ListFault& fault : TextFileFaults(list, arguments.TextDirectory))
      list.Faults.push_back(std::move(fault));
  }
  std::vector<uint8_t> bytes;
  BuildCounts counts;
  try {
    bytes = BuildDataFile(list, &counts);
  } catch (const ListError& error) {
    std::cerr << error.what() << "\n"
              << Located(arguments.Input, 0, ErrorCount(error.Count()) + ", nothing written")
              << "\n";
    return kFailed;
  }
  WriteFileAtomically(arguments.Output,
                      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  Summary(arguments, arguments.Output + ": " + Counted(counts.Keys, "key", "keys") + ", " +
                         Counted(counts.Routes, "route", "routes") + ", " +
                         Counted(counts.TextBlocks, "text block", "text blocks") + ", " +
                         Counted(counts.CallCells, "call cell", "call cells") + ", " +
                         Counted(bytes.size(), "byte", "bytes") + " written; " +
                         (arguments.TextDirectory.empty()
                              ? "text files not checked (--text-dir DIR checks them)"
                              : Counted(text_files, "text file", "text files") + " checked in " +
                                    arguments.TextDirectory));
  return 0;
}

void BuildOptions(CLI::App& command, Arguments& arguments) {
  command.add_option("LIST", arguments.Input, "the route list to build from")->required();
  command.add_option("-o,--output", arguments.Output, "the data file to write, e.g. QM170.OVL")
      ->required()
      ->check(NonEmptyValue());
  command
      .add_option("--text-dir", arguments.TextDirectory,
                  "check that the text files the list names are in DIR, as qm170 reads them")
      ->check(NonEmptyValue());
  QuietOption(command, arguments);
}

constexpr const char* kDumpDetails =
    "Reads a data file as qm170 does and prints the route list it expresses; building that list "
    "gives the same file.\n";

int Dump(const Arguments& arguments) {
  RefuseBadOutput(arguments);
  MemoryFileSystem files = FilesWith(arguments.Input);
  Emit(arguments, PrintRouteList(DumpDataFile(files, arguments.Input)));
  return 0;
}

constexpr const char* kCheckDetails =
    "Reads a data file as qm170 does and lists every problem it has, one line each; exit status "
    "1 if there is any.\n";

int Check(const Arguments& arguments) {
  MemoryFileSystem files = FilesWith(arguments.Input);
  CheckReport report = CheckDataFileAndCount(files, arguments.Input);
  std::string directory =
      arguments.TextDirectory.empty() ? TextDirectoryOf(arguments.Input) : arguments.TextDirectory;
  for (const TextFileEntry& entry : report.TextFiles) {
    if (std::optional<std::string> problem = TextFileProblem(directory, entry))
      report.Problems.push_back(*problem);
  }
  for (const std::string& problem : report.Problems)
    std::cout << Located(arguments.Input, 0, problem) << "\n";
  Summary(arguments,
          arguments.Input + ": " + Counted(report.Records, "record", "records") + ", " +
              Counted(report.Keys, "key", "keys") + ", " +
              Counted(report.TextFiles.size(), "text file", "text files") + ", " +
              (report.Problems.empty() ? "no problems"
                                       : Counted(report.Problems.size(), "problem", "problems")));
  return report.Problems.empty() ? 0 : kFailed;
}

void CheckOptions(CLI::App& command, Arguments& arguments) {
  FileOption(command, arguments);
  command
      .add_option("--text-dir", arguments.TextDirectory,
                  "look for the text files in DIR (default: beside the data file)")
      ->check(NonEmptyValue());
  QuietOption(command, arguments);
}

constexpr const char* kImportDetails =
    "Turns a manager list of lines DXCALL;MANAGER;YYYY-MM into a route list that builds as it "
    "is. A byte order mark, a header line naming the columns, CR LF, LF or CR line ends, blank "
    "lines, \",\" or a tab as the separator of a whole file, fields in double quotes and a "
    "trailing separator are read. The issue month (default: the newest month of the list) is "
    "issue 170; every route belongs to the issue as many months before it as its month lies, "
    "dated the first of its month, and each call's routes are written newest first. Months are "
    "1970-01 to 2069-12, the years a data file's two-digit year gives back. A line that cannot "
    "be used is an error and nothing is written, unless --skip-bad writes the other lines.\n";

int Import(const Arguments& arguments) {
  RefuseBadOutput(arguments);
  std::optional<Month> issue_month;
  if (!arguments.IssueMonth.empty()) {
    issue_month = ParseMonth(arguments.IssueMonth);
    if (!issue_month || !InListYears(*issue_month)) {
      std::cerr << "--issue-month " << PrintableText(arguments.IssueMonth)
                << " is not a month from " << FirstListYear << "-01 to " << LastListYear
                << "-12: write it as YYYY-MM, as in 2026-12\n";
      return kUsage;
    }
  }
  ListText text = ReadListFile(arguments.Input);
  ImportedList imported = ImportManagerList(text.Text, issue_month);
  // A line too long to be read may hold routes that nobody has seen: it is never left out as
  // a line that was read.
  bool skippable = text.Faults.empty() && imported.Refusal.empty();
  if (!skippable || (!imported.Faults.empty() && !arguments.SkipBad)) {
    std::vector<ListFault> errors = text.Faults;
    errors.insert(errors.end(), imported.Faults.begin(), imported.Faults.end());
    errors.insert(errors.end(), imported.Refusal.begin(), imported.Refusal.end());
    std::stable_sort(errors.begin(), errors.end(),
                     [](const ListFault& a, const ListFault& b) { return a.Line < b.Line; });
    for (const ListFault& fault : errors)
      std::cerr << Located(arguments.Input, fault.Line, fault.Message) << "\n";
    std::cerr << Located(arguments.Input, 0, ErrorCount(errors.size()) + ", nothing written")
              << (skippable ? "; --skip-bad writes the other lines" : "") << "\n";
    return kFailed;
  }
  for (const ListFault& fault : imported.Faults)
    std::cerr << Located(arguments.Input, fault.Line, "left out: " + fault.Message) << "\n";
  WriteFileAtomically(arguments.Output, imported.ListText);
  Summary(arguments,
          PrintableText(arguments.Input) + ": " + Counted(imported.LinesRead, "line", "lines") +
              " read" + (imported.HasHeader ? " after the header" : "") + ", " +
              std::to_string(imported.LinesUsed) + " used, " +
              std::to_string(imported.LinesLeftOut) + " left out, " +
              Counted(imported.DuplicatesMerged, "duplicate", "duplicates") + " merged; " +
              PrintableText(arguments.Output) + ": " + Counted(imported.Routes, "route", "routes") +
              " of " + Counted(imported.Calls, "call", "calls") + " written");
  return 0;
}

void ImportOptions(CLI::App& command, Arguments& arguments) {
  command.add_option("LIST", arguments.Input, "the manager list, e.g. LIST.csv")->required();
  command.add_option("-o,--output", arguments.Output, "the route list to write")
      ->required()
      ->check(NonEmptyValue());
  command
      .add_option("--issue-month", arguments.IssueMonth,
                  "the month of issue 170, YYYY-MM (default: the newest month of the list)")
      ->check(NonEmptyValue());
  command.add_flag("--skip-bad", arguments.SkipBad,
                   "write the lines that can be used and list the others, instead of nothing");
  QuietOption(command, arguments);
}

constexpr const char* kExportDetails =
    "Writes every route of a data file that names a manager's call (a \"*\" reference counts "
    "as the call it names) as a line DXCALL;MANAGER;YYYY-MM with the month of its issue, sorted "
    "by call and then month, newest first, and says how many routes were not exportable and "
    "why.\n";

int Export(const Arguments& arguments) {
  RefuseBadOutput(arguments);
  MemoryFileSystem files = FilesWith(arguments.Input);
  // The routes as dump reads them, so that both follow the program's own reading of the file.
  ExportedList exported = ExportManagerList(DumpDataFile(files, arguments.Input));
  WriteFileAtomically(arguments.Output, exported.Text);
  std::string line =
      arguments.Output + ": " + Counted(exported.Written, "route", "routes") + " written";
  int left = 0;
  std::string reasons;
  for (const auto& [reason, count] : exported.NotExportable) {
    left += count;
    reasons += (reasons.empty() ? ": " : ", ") + std::to_string(count) + " " + reason;
  }
  Summary(arguments, line + "; " + std::to_string(left) + " not exportable" + reasons);
  return 0;
}

void ExportOptions(CLI::App& command, Arguments& arguments) {
  FileOption(command, arguments);
  command.add_option("-o,--output", arguments.Output, "the manager list to write, e.g. LIST.csv")
      ->required()
      ->check(NonEmptyValue());
  QuietOption(command, arguments);
}

constexpr const char* kGenerateDetails =
    "Prints a synthetic route list that fills the whole index; the same seed gives the same "
    "list.\n";

int Generate(const Arguments& arguments) {
  RefuseBadOutput(arguments);
  Emit(arguments, GenerateRouteList(arguments.Seed));
  return 0;
}

void DumpOptions(CLI::App& command, Arguments& arguments) {
  FileOption(command, arguments);
  OutputOption(command, arguments, "the route list to write (default: stdout)");
}

void GenerateOptions(CLI::App& command, Arguments& arguments) {
  command.add_option("--seed", arguments.Seed, "the seed; the same seed gives the same list")
      ->capture_default_str();
  OutputOption(command, arguments, "the route list to write (default: stdout)");
}

// One sub-command: its name, what it does (one line for the command list, then the rest of its
// own help), its options and how it runs.
struct Command {
  const char* Name;
  const char* Help;
  const char* Details;
  void (*AddOptions)(CLI::App&, Arguments&);
  int (*Run)(const Arguments&);
};

// One line per command, so that commands added elsewhere merge as lines of their own.
const Command kCommands[] = {
    {"build", "build a data file from a route list", kBuildDetails, BuildOptions, Build},
    {"dump", "print a data file as a route list", kDumpDetails, DumpOptions, Dump},
    {"check", "list every problem of a data file; exit 1 if there is any", kCheckDetails,
     CheckOptions, Check},
    {"generate", "print a full-size synthetic route list", kGenerateDetails, GenerateOptions,
     Generate},
    {"import", "turn a manager list DXCALL;MANAGER;YYYY-MM into a route list", kImportDetails,
     ImportOptions, Import},
    {"export", "write the manager routes of a data file as DXCALL;MANAGER;YYYY-MM lines",
     kExportDetails, ExportOptions, Export},
    {"lookup", "show every route of each call as qm170 would, and its follow-ups", kLookupDetails,
     [](CLI::App& c, Arguments& a) { LookupOptions(c, a.Reader); },
     [](const Arguments& a) { return LookupCommand(a.Reader); }},
    {"managed-by", "list the keys whose routes name a call as their manager or home call",
     kManagedByDetails, [](CLI::App& c, Arguments& a) { ManagedByOptions(c, a.Reader); },
     [](const Arguments& a) { return ManagedByCommand(a.Reader); }},
    {"find", "list the keys that match a pattern with * and ?", kFindDetails,
     [](CLI::App& c, Arguments& a) { FindOptions(c, a.Reader); },
     [](const Arguments& a) { return FindCommand(a.Reader); }},
    {"annotate", "fill in QSL_VIA and the route of each QSO of an ADIF log", kAnnotateDetails,
     [](CLI::App& c, Arguments& a) { AnnotateCommandOptions(c, a.Log); },
     [](const Arguments& a) { return AnnotateCommand(a.Log); }},
    {"cards", "list the cards of an ADIF log still to send, grouped by where each goes",
     kCardsDetails, [](CLI::App& c, Arguments& a) { CardsCommandOptions(c, a.Log); },
     [](const Arguments& a) { return CardsCommand(a.Log); }},
    {"serve", "serve a web page and a JSON API of the routes over HTTP", kServeDetails,
     [](CLI::App& c, Arguments& a) { ServeOptions(c, a.Serve); },
     [](const Arguments& a) { return ServeCommand(a.Serve); }},
};

// Says so when the first word is no command, with the list and the nearest one; CLI11 would
// only ask for a command.
bool IsUnknownCommand(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return false;
  std::string word = argv[1];
  std::vector<std::string_view> names;
  for (const Command& command : kCommands) {
    if (word == command.Name) return false;
    names.emplace_back(command.Name);
  }
  std::string list;
  for (std::string_view name : names) list += (list.empty() ? "" : ", ") + std::string(name);
  std::cerr << "qmtool: there is no command \"" << PrintableText(word) << "\"; did you mean \""
            << NearestWord(word, names) << "\"?\nThe commands are " << list
            << ". Run qmtool --help for what each does.\n";
  return true;
}

// What a failed command prints: every fault, then their count.
void ReportFailure(const std::exception& error) {
  std::cerr << error.what() << "\n";
  if (const auto* list_error = dynamic_cast<const ListError*>(&error))
    std::cerr << ErrorCount(list_error->Count()) << "\n";
}

// The readers tell not found (1) from an error (2).
bool IsReader(const Command& command) {
  return std::string_view(command.Name) == "lookup" ||
         std::string_view(command.Name) == "managed-by" || std::string_view(command.Name) == "find";
}

// Runs the command line and gives its exit status; `error_status` becomes the status of a
// failure of the command chosen.
int RunCommandLine(int argc, char** argv, int& error_status) {
  if (std::optional<ReaderArguments> lookup = PlainLookupArguments(argc, argv)) {
    error_status = kReaderError;
    return LookupCommand(*lookup);
  }
  if (IsUnknownCommand(argc, argv)) return kUsage;
  CLI::App app(
      "qmtool builds, dumps and checks the route data files of qm170, turns manager lists into "
      "route lists and back, looks routes up for scripts, and annotates ADIF logs with them.",
      "qmtool");
  app.set_version_flag("--version", "qmtool " QMTOOL_VERSION);
  app.require_subcommand(1);
  Arguments arguments;
  const Command* chosen = nullptr;
  for (const Command& command : kCommands) {
    CLI::App* sub = app.add_subcommand(command.Name, command.Help);
    sub->footer(command.Details);
    command.AddOptions(*sub, arguments);
    sub->callback([&chosen, &command] { chosen = &command; });
  }
  // Set after the commands, which would otherwise inherit it.
  app.footer(
      "Run qmtool COMMAND --help for what a command does.\n\nExit status: 0 done (check: the "
      "file is sound), 1 failed (check: problems found), 2 wrong command line; lookup, "
      "managed-by and find: see their own help.\n");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    int status = app.exit(error);
    return status == 0 ? 0 : kUsage;
  }
  if (IsReader(*chosen)) error_status = kReaderError;
  try {
    return chosen->Run(arguments);
  } catch (const std::exception& error) {
    ReportFailure(error);
    return kFailed;
  }
}

// Output that did not arrive fails the run, whatever the command made of it.
int Main(int argc, char** argv) {
  StandardStreams streams;
  int error_status = kFailed;
  int status = RunCommandLine(argc, argv, error_status);
  if (std::optional<std::string> fault = streams.OutputFault()) {
    std::cerr << "qmtool: " << *fault << "\n";
    status = std::max(status, error_status);
  }
  if (!streams.ErrorsArrived()) status = std::max(status, error_status);
  return status;
}

}  // namespace
}  // namespace qm::tool

// Main reports every failure of a command itself; what could escape is running out of memory.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  return qm::tool::Main(argc, argv);
}
