/*
 * Turns parsed arguments into answers from a data file. The option functions tie command-line
 * options to the fields of a ReaderArguments, which the run functions later read. Each run
 * function refuses bad typed arguments with a ToolError before the file is opened, chooses between
 * reading it whole and record by record, and hands WithDataFile a lambda that writes the answer
 * and returns the exit status. The open file and the flags of a run live inside that one call.
 */
#include "readers/read_commands.h"

#include <optional>
#include <utility>

#include "base/code_page.h"
#include "base/text.h"
#include "common/data_file.h"
#include "common/exit_status.h"
#include "common/normalised_call.h"
#include "readers/call_argument.h"
#include "readers/find.h"
#include "readers/json_output.h"
#include "readers/lookup_command.h"
#include "readers/managed_by.h"

namespace qm::tool {
namespace {

// CLI11 keeps a reference to the field and fills it at parsing, so `arguments` must outlive the
// parse and stay in place.
void CommonOptions(CLI::App& command, ReaderArguments& arguments) {
  command.add_flag("--json", arguments.Json,
                   "write one JSON document (see json.md in " QMTOOL_DOC_DIR ")");
  DataFileOption(command, arguments.DataFile);
}

// Runs `body` on the data file.
template <typename Body>
int WithDataFile(const ReaderArguments& arguments, CommandIo& io, Reading reading, Body body) {
  RefuseMissingDataFile(arguments.DataFile, io);
  // The opened file belongs to this frame, so the body must finish with Data() before it returns
  // and hand back only its status.
  OpenedDataFile file(io.Inputs(), io.DataFilePath(arguments.DataFile), reading);
  // The body runs inside the wrapper because reading record by record can meet a damaged record
  // after the file has opened; the path goes along for the message.
  return ReadingDataFile(file.Path(), [&] { return body(file.Data()); });
}

}  // namespace

// The header's extern declaration gives these const pointers external linkage; without that
// include they would be private to this file and uses elsewhere would not link. The texts repeat
// limits and statuses that the run functions apply, so change them together.
const char* const kLookupDetails =
    "Shows every route of each call as qm170 would show it, one route a line (key, issue, date, "
    "current or older, first or continuation entry, kind, text), then the references the routes "
    "name, looked up in turn as qm170 follows them. The data file is $QSLMAP followed by "
    "QM170.OVL, as qm170 finds it, unless --data names it. A call is taken as qm170 takes a "
    "typed query: blanks at both ends dropped, upper-cased; one that is empty, longer than 64 "
    "characters or holds a blank, a control character, a character outside ASCII or a route "
    "marker (< = > ? @) is refused. A call with a portable part that the list lacks (G1AHK/P) "
    "is answered with its home call's routes, after a line that says so. \"-\", or no call "
    "when standard input is no terminal, reads the calls from standard input, one a line, each "
    "answered as it is read; a refused line is reported with its number, and the calls after it "
    "are answered. A reference that the file lacks is reported as not in the list.\n\nExit "
    "status: 0 every call found, 1 one not found, 2 an error (a refused call, a missing, "
    "unreadable or bad data file, bad arguments, output that cannot be written).\n";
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
  command
      .add_option("CALL", arguments.Calls,
                  "the calls to look up; - (or none, when standard input is no terminal) reads "
                  "them from standard input, one a line")
      ->type_name("CALL");
  CommonOptions(command, arguments);
}

void ManagedByOptions(CLI::App& command, ReaderArguments& arguments) {
  command.add_option("CALL", arguments.Call, "the manager's call")->required()->type_name("CALL");
  CommonOptions(command, arguments);
}

void FindOptions(CLI::App& command, ReaderArguments& arguments) {
  command
      .add_option("PATTERN", arguments.Pattern,
                  "keys to find: * any run, ? one character, letter case ignored, at least two "
                  "other characters")
      ->required()
      ->type_name("PATTERN");
  CommonOptions(command, arguments);
}

// Goes over the calls twice, first to refuse and then to answer. With K1ABC and "K1 ABC" typed,
// the second is refused before K1ABC is looked up, so nothing reaches standard output.
int RunLookup(const ReaderArguments& arguments, CommandIo& io) {
  // No call at all stands for the calls of standard input, unless a person is typing there.
  std::vector<std::string> calls = arguments.Calls;
  if (calls.empty()) {
    if (io.InIsTerminal()) {
      throw ToolError(FaultKind::kUsage, "",
                      "give the calls to look up, or - to read them from standard input");
    }
    calls.emplace_back("-");
  }
  bool reads_input = false;
  for (const std::string& call : calls) {
    if (call == "-") {
      reads_input = true;
    } else if (NormalisedCall key(call); !key.Accepted()) {
      throw ToolError(FaultKind::kUsage, "", key.Problem());
    }
  }
  // A look-up reads some 30 records from the disk; past a few dozen calls, reading the file
  // once costs less. Standard input may hold any number of them.
  constexpr size_t kCallsReadFromMemory = 50;
  // 50 typed calls are still read record by record and 51 read the file whole; one "-" is enough
  // for the whole file, as its calls cannot be counted beforehand.
  Reading reading = reads_input || calls.size() > kCallsReadFromMemory ? Reading::kWhole
                                                                       : Reading::kRecordByRecord;
  return WithDataFile(arguments, io, reading, [&](const RouteData& data) {
    std::ostream& out = io.Out();
    LookupWriter writer(data, arguments.Json, out);
    bool any = false, all_found = true, refused = false;
    auto answer = [&](const std::string& key) {
      LookupReply reply = LookUpReply(data, key);
      // One miss keeps this false to the end. An answer by way of the home call counts as found:
      // K1ABC/A gives 0 when K1ABC is listed.
      all_found = all_found && reply.Answer.Found;
      writer.Write(reply);
      any = true;
    };
    CallLines lines(io.In());
    bool read = false;
    for (const std::string& call : calls) {
      if (call != "-") {
        answer(NormalisedCall(call).Key());
        continue;
      }
      // The calls of standard input are read once, however many "-" stand for them.
      if (std::exchange(read, true)) continue;
      // Output that can no longer be written ends the run; the edge reports it.
      while (out) {
        std::optional<std::string_view> line = lines.Next();
        if (!line) break;
        NormalisedCall key(*line);
        if (key.Accepted()) {
          answer(key.Key());
          continue;
        }
        // A refused line is told where it stands, and the rest are still answered.
        io.Errors() << "qmtool: standard input, line " << lines.LineNumber() << ": "
                    << key.Problem() << "\n";
        writer.Refused(*line, lines.LineNumber(), key.Problem());
        // A refused line counts as input, so input of nothing but bad lines ends with the error
        // status and not with the complaint below about no calls.
        any = refused = true;
      }
    }
    if (!any) throw ToolError(FaultKind::kUsage, "", "standard input holds no call to look up");
    writer.End();
    // The stream is tested after End, so a failure seen in the last write counts as well. Errors
    // outrank misses: a refused line together with an unknown call gives kReaderError, not
    // kReaderNotFound.
    return refused || !out ? kReaderError : all_found ? 0 : kReaderNotFound;
  });
}

int RunManagedBy(const ReaderArguments& arguments, CommandIo& io) {
  NormalisedCall call(arguments.Call);
  if (!call.Accepted()) throw ToolError(FaultKind::kUsage, "", call.Problem());
  return WithDataFile(arguments, io, Reading::kWhole, [&](const RouteData& data) {
    ManagedBy managed = FindManagedBy(data, call.Key());
    io.Out() << (arguments.Json ? ManagedByJson(managed, RouteLinks(data, managed))
                                : PrintManagedBy(managed));
    // A NOT-via route alone is still an answer, so it gives 0.
    return managed.Keys.empty() && managed.NotVia.empty() ? kReaderNotFound : 0;
  });
}

int RunFind(const ReaderArguments& arguments, CommandIo& io) {
  // The pattern form lets ? through, where a call with ? is refused as holding a route marker.
  NormalisedCall typed(arguments.Pattern, CallForm::kPattern);
  if (!typed.Accepted()) throw ToolError(FaultKind::kUsage, "", typed.Problem());
  std::optional<KeyPattern> pattern;
  try {
    // Throws for too few literal characters: K* has one where two are needed. The message is
    // passed on as a usage error before the file is opened.
    pattern.emplace(typed.Key());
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
      // Keys are held in code page 437 and become UTF-8 on the way out. No match writes nothing
      // here and shows in the status alone.
      for (const std::string& key : keys) io.Out() << Cp437ToUtf8(key) << "\n";
    }
    return keys.empty() ? kReaderNotFound : 0;
  });
}

}  // namespace qm::tool
