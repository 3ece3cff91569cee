// qmtool: builds, dumps and checks the route data files of qm170, turns manager lists into
// route lists and back, looks routes up for scripts, and fills them into ADIF logs.
//
// The table of sub-commands alone: each command's body lives in the folder of the user it
// serves (list/, readers/, logs/, web/). Exit statuses: common/exit_status.h.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <string>

#include "common/exit_status.h"
#include "common/list_fault.h"
#include "common/nearest.h"
#include "common/option_values.h"
#include "common/printable_text.h"
#include "common/standard_streams.h"
#include "list/diff_command.h"
#include "list/list_commands.h"
#include "logs/log_commands.h"
#include "readers/read_commands.h"
#include "web/serve_command.h"

namespace qm::tool {
namespace {

// What the commands take from the command line, by the folder that serves them.
struct Arguments {
  ListArguments List;      // build, dump, check, import, export, generate
  ReaderArguments Reader;  // lookup, managed-by, find
  LogArguments Log;        // annotate, cards
  ServeArguments Serve;
  DiffArguments Diff;  // diff
};

// One sub-command: its name, what it does (one line for the command list, then the rest of its
// own help), its options, how it runs and which status its failure takes.
struct Command {
  const char* Name;
  const char* Help;
  const char* Details;
  void (*AddOptions)(CLI::App&, Arguments&);
  int (*Run)(const Arguments&);
  ExitPolicy Policy = ExitPolicy::kFailureIsOne;
};

// One line per command, so that commands added elsewhere merge as lines of their own.
const Command kCommands[] = {
    {"build", "build a data file from a route list", kBuildDetails,
     [](CLI::App& c, Arguments& a) { BuildOptions(c, a.List); },
     [](const Arguments& a) { return BuildCommand(a.List); }},
    {"dump", "print a data file as a route list", kDumpDetails,
     [](CLI::App& c, Arguments& a) { DumpOptions(c, a.List); },
     [](const Arguments& a) { return DumpCommand(a.List); }},
    {"check", "list every problem of a data file; exit 1 if there is any", kCheckDetails,
     [](CLI::App& c, Arguments& a) { CheckOptions(c, a.List); },
     [](const Arguments& a) { return CheckCommand(a.List); }},
    {"generate", "print a full-size synthetic route list", kGenerateDetails,
     [](CLI::App& c, Arguments& a) { GenerateOptions(c, a.List); },
     [](const Arguments& a) { return GenerateCommand(a.List); }},
    {"import", "turn a manager list DXCALL;MANAGER;YYYY-MM into a route list", kImportDetails,
     [](CLI::App& c, Arguments& a) { ImportOptions(c, a.List); },
     [](const Arguments& a) { return ImportCommand(a.List); }},
    {"export", "write the manager routes of a data file as DXCALL;MANAGER;YYYY-MM lines",
     kExportDetails, [](CLI::App& c, Arguments& a) { ExportOptions(c, a.List); },
     [](const Arguments& a) { return ExportCommand(a.List); }},
    {"lookup", "show every route of each call as qm170 would, and its follow-ups", kLookupDetails,
     [](CLI::App& c, Arguments& a) { LookupOptions(c, a.Reader); },
     [](const Arguments& a) { return LookupCommand(a.Reader); }, ExitPolicy::kFailureIsTwo},
    {"managed-by", "list the keys whose routes name a call as their manager or home call",
     kManagedByDetails, [](CLI::App& c, Arguments& a) { ManagedByOptions(c, a.Reader); },
     [](const Arguments& a) { return ManagedByCommand(a.Reader); }, ExitPolicy::kFailureIsTwo},
    {"find", "list the keys that match a pattern with * and ?", kFindDetails,
     [](CLI::App& c, Arguments& a) { FindOptions(c, a.Reader); },
     [](const Arguments& a) { return FindCommand(a.Reader); }, ExitPolicy::kFailureIsTwo},
    {"annotate", "fill in QSL_VIA and the route of each QSO of an ADIF log", kAnnotateDetails,
     [](CLI::App& c, Arguments& a) { AnnotateCommandOptions(c, a.Log); },
     [](const Arguments& a) { return AnnotateCommand(a.Log); }},
    {"cards", "list the cards of an ADIF log still to send, grouped by where each goes",
     kCardsDetails, [](CLI::App& c, Arguments& a) { CardsCommandOptions(c, a.Log); },
     [](const Arguments& a) { return CardsCommand(a.Log); }},
    {"serve", "serve a web page and a JSON API of the routes over HTTP", kServeDetails,
     [](CLI::App& c, Arguments& a) { ServeOptions(c, a.Serve); },
     [](const Arguments& a) { return ServeCommand(a.Serve); }},
    {"diff", "tell what changed between two issues of a list; exit 1 if anything did", kDiffDetails,
     [](CLI::App& c, Arguments& a) { DiffOptions(c, a.Diff); },
     [](const Arguments& a) { return DiffCommand(a.Diff); }, ExitPolicy::kFailureIsTwo},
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
  if (const auto* list_error = dynamic_cast<const ListError*>(&error))
    return ReportListError(*list_error, std::cerr);
  std::cerr << error.what() << "\n";
}

// Runs the command line and gives its exit status; `error_status` becomes the status of a
// failure of the command chosen, and `written` the file it wrote, if it wrote one.
int RunCommandLine(int argc, char** argv, int& error_status, std::string& written) {
  if (std::optional<ReaderArguments> lookup = PlainLookupArguments(argc, argv)) {
    error_status = FailureStatus(ExitPolicy::kFailureIsTwo);
    return LookupCommand(*lookup);
  }
  if (IsUnknownCommand(argc, argv)) return kExitUsage;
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
    RefuseEmptyValues(*sub);
    sub->callback([&chosen, &command] { chosen = &command; });
  }
  // Set after the commands, which would otherwise inherit it.
  app.footer(
      "Run qmtool COMMAND --help for what a command does.\n\nExit status: 0 done (check: the "
      "file is sound), 1 failed (check: problems found), 2 wrong command line; lookup, "
      "managed-by, find and diff: see their own help.\n");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    int status = app.exit(error);
    return status == 0 ? 0 : kExitUsage;
  }
  error_status = FailureStatus(chosen->Policy);
  try {
    int status = chosen->Run(arguments);
    // A command that succeeds has written the file it was given, whatever came after it.
    if (status == 0)
      written = arguments.List.Output.empty() ? arguments.Log.Output : arguments.List.Output;
    return status;
  } catch (const std::exception& error) {
    ReportFailure(error);
    return error_status;
  }
}

// Output that did not arrive fails the run, whatever the command made of it.
int Main(int argc, char** argv) {
  StandardStreams streams;
  int error_status = kExitFailed;
  std::string written;
  int status = RunCommandLine(argc, argv, error_status, written);
  if (std::optional<std::string> fault = streams.OutputFault()) {
    std::cerr << "qmtool: " << *fault << (written.empty() ? "" : "; " + written + " was written")
              << "\n";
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
