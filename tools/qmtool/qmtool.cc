// qmtool: builds, dumps and checks the route data files of qm170, turns manager lists into
// route lists and back, looks routes up for scripts, and fills them into ADIF logs.
//
// The table of sub-commands alone: each command's body lives in the folder of the user it
// serves (list/, readers/, logs/, web/), run on the process's CommandIo; a failure of any is
// reported here, by ReportFailure. Exit statuses: common/exit_status.h.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <string>

#include "common/command_io.h"
#include "common/exit_status.h"
#include "common/nearest.h"
#include "common/option_values.h"
#include "common/printable_text.h"
#include "common/standard_streams.h"
#include "common/tool_error.h"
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
  int (*Run)(const Arguments&, CommandIo&);
  ExitPolicy Policy = ExitPolicy::kFailureIsOne;
};

// One line per command, so that commands added elsewhere merge as lines of their own.
const Command kCommands[] = {
    {"build", "build a data file from a route list", kBuildDetails,
     [](CLI::App& c, Arguments& a) { BuildOptions(c, a.List); },
     [](const Arguments& a, CommandIo& io) { return RunBuild(a.List, io); }},
    {"dump", "print a data file as a route list", kDumpDetails,
     [](CLI::App& c, Arguments& a) { DumpOptions(c, a.List); },
     [](const Arguments& a, CommandIo& io) { return RunDump(a.List, io); }},
    {"check", "list every problem of a data file; exit 1 if there is any", kCheckDetails,
     [](CLI::App& c, Arguments& a) { CheckOptions(c, a.List); },
     [](const Arguments& a, CommandIo& io) { return RunCheck(a.List, io); }},
    {"generate", "print a full-size synthetic route list", kGenerateDetails,
     [](CLI::App& c, Arguments& a) { GenerateOptions(c, a.List); },
     [](const Arguments& a, CommandIo& io) { return RunGenerate(a.List, io); }},
    {"import", "turn a manager list DXCALL;MANAGER;YYYY-MM into a route list", kImportDetails,
     [](CLI::App& c, Arguments& a) { ImportOptions(c, a.List); },
     [](const Arguments& a, CommandIo& io) { return RunImport(a.List, io); }},
    {"export", "write the manager routes of a data file as DXCALL;MANAGER;YYYY-MM lines",
     kExportDetails, [](CLI::App& c, Arguments& a) { ExportOptions(c, a.List); },
     [](const Arguments& a, CommandIo& io) { return RunExport(a.List, io); }},
    {"lookup", "show every route of each call as qm170 would, and its follow-ups", kLookupDetails,
     [](CLI::App& c, Arguments& a) { LookupOptions(c, a.Reader); },
     [](const Arguments& a, CommandIo& io) { return RunLookup(a.Reader, io); },
     ExitPolicy::kFailureIsTwo},
    {"managed-by", "list the keys whose routes name a call as their manager or home call",
     kManagedByDetails, [](CLI::App& c, Arguments& a) { ManagedByOptions(c, a.Reader); },
     [](const Arguments& a, CommandIo& io) { return RunManagedBy(a.Reader, io); },
     ExitPolicy::kFailureIsTwo},
    {"find", "list the keys that match a pattern with * and ?", kFindDetails,
     [](CLI::App& c, Arguments& a) { FindOptions(c, a.Reader); },
     [](const Arguments& a, CommandIo& io) { return RunFind(a.Reader, io); },
     ExitPolicy::kFailureIsTwo},
    {"annotate", "fill in QSL_VIA and the route of each QSO of an ADIF log", kAnnotateDetails,
     [](CLI::App& c, Arguments& a) { AnnotateCommandOptions(c, a.Log); },
     [](const Arguments& a, CommandIo& io) { return RunAnnotate(a.Log, io); }},
    {"cards", "list the cards of an ADIF log still to send, grouped by where each goes",
     kCardsDetails, [](CLI::App& c, Arguments& a) { CardsCommandOptions(c, a.Log); },
     [](const Arguments& a, CommandIo& io) { return RunCards(a.Log, io); }},
    {"serve", "serve a web page and a JSON API of the routes over HTTP", kServeDetails,
     [](CLI::App& c, Arguments& a) { ServeOptions(c, a.Serve); },
     [](const Arguments& a, CommandIo& io) { return RunServe(a.Serve, io); },
     ExitPolicy::kFailureIsTwo},
    {"diff", "tell what changed between two issues of a list; exit 1 if anything did", kDiffDetails,
     [](CLI::App& c, Arguments& a) { DiffOptions(c, a.Diff); },
     [](const Arguments& a, CommandIo& io) { return RunDiff(a.Diff, io); },
     ExitPolicy::kFailureIsTwo},
};

// The row the first word of the command line names; nullptr when it names none.
const Command* CommandNamed(int argc, char** argv) {
  if (argc < 2) return nullptr;
  for (const Command& command : kCommands) {
    if (std::string_view(argv[1]) == command.Name) return &command;
  }
  return nullptr;
}

// Says so when the first word is no command, with the list and the nearest one; CLI11 would
// only ask for a command.
bool IsUnknownCommand(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-' || CommandNamed(argc, argv)) return false;
  std::string word = argv[1];
  std::vector<std::string_view> names;
  for (const Command& command : kCommands) names.emplace_back(command.Name);
  std::string list;
  for (std::string_view name : names) list += (list.empty() ? "" : ", ") + std::string(name);
  std::cerr << "qmtool: there is no command \"" << PrintableText(word) << "\"; did you mean \""
            << NearestWord(word, names) << "\"?\nThe commands are " << list
            << ". Run qmtool --help for what each does.\n";
  return true;
}

// Adds `command` to `app`, its options parsed into `arguments`, and makes it the one chosen
// when the command line names it.
void AddCommand(CLI::App& app, const Command& command, Arguments& arguments,
                const Command*& chosen) {
  CLI::App* sub = app.add_subcommand(command.Name, command.Help);
  sub->footer(command.Details);
  command.AddOptions(*sub, arguments);
  RefuseEmptyValues(*sub);
  sub->callback([&chosen, &command] { chosen = &command; });
}

// Runs the command line on `io` and gives its exit status; `error_status` becomes the status of
// a failure of the command chosen. A failure of the command is reported here alone.
int RunCommandLine(int argc, char** argv, ProcessIo& io, int& error_status) {
  if (IsUnknownCommand(argc, argv)) return kExitUsage;
  CLI::App app(
      "qmtool builds, dumps and checks the route data files of qm170, turns manager lists into "
      "route lists and back, looks routes up for scripts, and annotates ADIF logs with them.",
      "qmtool");
  app.set_version_flag("--version", "qmtool " QMTOOL_VERSION);
  app.require_subcommand(1);
  Arguments arguments;
  const Command* chosen = nullptr;
  // A command line that names its command needs the options of that command alone: building
  // every command's would cost a one-shot lookup more than the lookup itself.
  if (const Command* named = CommandNamed(argc, argv)) {
    AddCommand(app, *named, arguments, chosen);
  } else {
    for (const Command& command : kCommands) AddCommand(app, command, arguments, chosen);
  }
  // Set after the commands, which would otherwise inherit it.
  app.footer(
      "Run qmtool COMMAND --help for what a command does.\n\nExit status: 0 done (check: the "
      "file is sound), 1 failed (check: problems found), 2 wrong command line; lookup, "
      "managed-by, find, diff and serve: see their own help.\n");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    int status = app.exit(error);
    return status == 0 ? 0 : kExitUsage;
  }
  error_status = FailureStatus(chosen->Policy);
  int status = 0;
  try {
    status = chosen->Run(arguments, io);
  } catch (...) {
    status = ReportFailure(std::current_exception(), chosen->Policy, io.Errors());
  }
  // What a command streamed before it failed goes out too.
  try {
    io.Finish();
  } catch (...) {
    status = std::max(status, ReportFailure(std::current_exception(), chosen->Policy, io.Errors()));
  }
  return status;
}

// Output that did not arrive fails the run, whatever the command made of it.
int Main(int argc, char** argv) {
  StandardStreams streams;
  ProcessIo io;
  int error_status = kExitFailed;
  int status = RunCommandLine(argc, argv, io, error_status);
  if (std::optional<std::string> fault = streams.OutputFault()) {
    const std::string& written = io.Written();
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
