#include "readers/read_commands.h"

#include <optional>

#include "base/code_page.h"
#include "base/text.h"
#include "common/data_file.h"
#include "common/exit_status.h"
#include "readers/call_argument.h"
#include "readers/find.h"
#include "readers/json_output.h"
#include "readers/lookup_command.h"
#include "readers/managed_by.h"

namespace qm::tool {
namespace {

void CommonOptions(CLI::App& command, ReaderArguments& arguments) {
  command.add_flag("--json", arguments.Json, "write one JSON document (see docs/json.md)");
  DataFileOption(command, arguments.DataFile);
}

// Runs `body` on the data file.
template <typename Body>
int WithDataFile(const ReaderArguments& arguments, CommandIo& io, Reading reading, Body body) {
  RefuseMissingDataFile(arguments.DataFile, io);
  OpenedDataFile file(io.Inputs(), io.DataFilePath(arguments.DataFile), reading);
  return ReadingDataFile(file.Path(), [&] { return body(file.Data()); });
}

}  // namespace

const char* const kLookupDetails =
    "Shows every route of each call as qm170 would show it, one route a line (key, issue, date, "
    "current or older, first or continuation entry, kind, text), then the references the routes "
    "name, looked up in turn as qm170 follows them. The data file is $QSLMAP followed by "
    "QM170.OVL, as qm170 finds it, unless --data names it. A call is taken as qm170 takes a "
    "typed query: blanks at both ends dropped, upper-cased; one that is empty or holds a blank, "
    "a control character or a route marker (< = > ? @) is refused. \"-\", or no call when "
    "standard input is no terminal, reads the calls from standard input, one a line. A reference "
    "that the file lacks is reported as not in the list.\n\nExit status: 0 every call found, "
    "1 one not found, 2 an error (a missing, unreadable or bad data file, bad arguments, output "
    "that cannot be written).\n";
const char* const kManagedByDetails =
    "Lists every key whose routes name the call as their manager (a route to the call or a "
    "\"*\" reference to it) or as their home call, with the issue of each route; NOT-via routes "
    "for the call follow apart, as warnings. When references name *CALL and the file lacks "
    "that key, a last line says so.\n\nExit status: 0 a route names the call, 1 none "
    "does, 2 an error (a missing, unreadable or bad data file, bad arguments, output that cannot "
    "be written).\n";
const char* const kFindDetails =
    "Lists the keys that match the pattern, in index order: * stands for any run of characters, "
    "? for one, letter case does not count, and at least two other characters are needed. A "
    "pattern that begins with its own characters is looked up by a search of the index.\n\n"
    "Exit status: 0 a key matches, 1 none does, 2 an error (a missing, unreadable or bad data "
    "file, a pattern with too few characters, output that cannot be written).\n";

void LookupOptions(CLI::App& command, ReaderArguments& arguments) {
  command.add_option("CALL", arguments.Calls,
                     "the calls to look up; - (or none, when standard input is no terminal) reads "
                     "them from standard input, one a line");
  CommonOptions(command, arguments);
}

void ManagedByOptions(CLI::App& command, ReaderArguments& arguments) {
  command.add_option("CALL", arguments.Call, "the manager's call")->required();
  CommonOptions(command, arguments);
}

void FindOptions(CLI::App& command, ReaderArguments& arguments) {
  command
      .add_option("PATTERN", arguments.Pattern,
                  "keys to find: * any run, ? one character, letter case ignored, at least two "
                  "other characters")
      ->required();
  CommonOptions(command, arguments);
}

int RunLookup(const ReaderArguments& arguments, CommandIo& io) {
  ReaderArguments with_input = arguments;
  if (std::optional<std::string> problem =
          ReadCallsFromInput(with_input.Calls, io.In(), io.InIsTerminal()))
    throw ToolError(FaultKind::kUsage, "", *problem);
  for (const std::string& call : with_input.Calls) {
    if (std::optional<std::string> problem = CallProblem(call))
      throw ToolError(FaultKind::kUsage, "", *problem);
  }
  // A look-up reads some 30 records from the disk, each with its own open; past a few dozen
  // calls, reading the file once costs less.
  constexpr size_t kCallsReadFromMemory = 50;
  Reading reading =
      with_input.Calls.size() > kCallsReadFromMemory ? Reading::kWhole : Reading::kRecordByRecord;
  return WithDataFile(arguments, io, reading, [&](const RouteData& data) {
    std::vector<CallAnswer> answers;
    bool all_found = true;
    for (const std::string& call : with_input.Calls) {
      answers.push_back(LookUpCall(data, QueryOfCall(call)));
      all_found = all_found && answers.back().Found;
    }
    io.Out() << (arguments.Json ? LookupJson(answers, RouteLinks(data, answers))
                                : PrintAnswers(answers));
    return all_found ? 0 : kReaderNotFound;
  });
}

int RunManagedBy(const ReaderArguments& arguments, CommandIo& io) {
  return WithDataFile(arguments, io, Reading::kWhole, [&](const RouteData& data) {
    ManagedBy managed = FindManagedBy(data, UpperCase(arguments.Call));
    io.Out() << (arguments.Json ? ManagedByJson(managed, RouteLinks(data, managed))
                                : PrintManagedBy(managed));
    return managed.Keys.empty() && managed.NotVia.empty() ? kReaderNotFound : 0;
  });
}

int RunFind(const ReaderArguments& arguments, CommandIo& io) {
  std::optional<KeyPattern> pattern;
  try {
    pattern.emplace(arguments.Pattern);
  } catch (const std::invalid_argument& error) {
    throw ToolError(FaultKind::kUsage, "", error.what());
  }
  // A prefix is searched for and reads a few records; any other pattern reads them all.
  Reading reading = pattern->LiteralPrefix().empty() ? Reading::kWhole : Reading::kRecordByRecord;
  return WithDataFile(arguments, io, reading, [&](const RouteData& data) {
    std::vector<std::string> keys = FindKeys(data, *pattern);
    if (arguments.Json) {
      io.Out() << FindJson(arguments.Pattern, keys);
    } else {
      for (const std::string& key : keys) io.Out() << Cp437ToUtf8(key) << "\n";
    }
    return keys.empty() ? kReaderNotFound : 0;
  });
}

}  // namespace qm::tool
