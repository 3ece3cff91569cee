#include "list/diff_command.h"

#include "common/data_file.h"
#include "common/exit_status.h"
#include "common/option_values.h"
#include "datafile/memory_file_system.h"
#include "list/builder.h"
#include "list/list_diff.h"

namespace qm::tool {
namespace {

// One of the two issues compared, held in memory: a data file as it is, or the file that build
// makes of a route list.
class ComparedFile {
 public:
  // Throws ToolError, or ListError for a route list that does not build, naming the file.
  ComparedFile(const InputOpener& inputs, const std::string& path) {
    std::string bytes = inputs.DataFileBytes(path);
    files_.Add(path, bytes);
    try {
      issue_ = LoadServedIssue(files_, path);
      return;
    } catch (const std::exception&) {
      // No text holds a NUL; a file with one can only be meant as a data file, and is a bad one.
      if (bytes.find('\0') != std::string::npos) throw;
    }
    RouteList list = ParseRouteList(inputs.ListFile(path), path);
    std::vector<uint8_t> built = BuildDataFile(list);
    files_.Add(path, std::move(built));
    issue_ = LoadServedIssue(files_, path);
  }

  ListIssue Read() { return ReadListIssue(RouteData{files_, issue_}); }

 private:
  MemoryFileSystem files_;
  IssueState issue_;
};

ListIssue ReadIssue(const InputOpener& inputs, const std::string& path) {
  ComparedFile file(inputs, path);
  return ReadingDataFile(path, [&] { return file.Read(); });
}

}  // namespace

const char* const kDiffDetails =
    "Tells what changed between two issues of a list, each a data file or a route list (built "
    "in memory as build builds it): the header strings and the issue date, the keys added and "
    "removed, and each key whose own routes changed with its routes before and after, in index "
    "order; under a changed reference (*CALL), the keys whose routes name it. Routes are "
    "compared by what they say and the date of their issue, not by issue number: the monthly "
    "renumbering is no change, and is reported once as such. See json.md in " QMTOOL_DOC_DIR
    ".\n\nExit status: "
    "0 the same, 1 they differ, 2 a file cannot be read.\n";

void DiffOptions(CLI::App& command, DiffArguments& arguments) {
  RequiredFile(command, "OLD", arguments.Before, "the older issue: a data file or a route list");
  RequiredFile(command, "NEW", arguments.After, "the newer issue: a data file or a route list");
  CLI::Option* csv = command.add_flag(
      "--csv", arguments.Csv,
      "one CSV line per route of a changed key: change,key,side,issue,date,current,kind,"
      "meaning,call,text");
  command
      .add_flag("--json", arguments.Json, "one JSON document (see json.md in " QMTOOL_DOC_DIR ")")
      ->excludes(csv);
}

int RunDiff(const DiffArguments& arguments, CommandIo& io) {
  ListDiff diff;
  try {
    ListIssue before = ReadIssue(io.Inputs(), arguments.Before);
    ListIssue after = ReadIssue(io.Inputs(), arguments.After);
    diff = CompareIssues(before, after);
  } catch (const ListError& error) {
    throw error.ClosedBy("qmtool", " in a route list; nothing compared");
  }
  io.Out() << (arguments.Json  ? ListDiffJson(diff)
               : arguments.Csv ? ListDiffCsv(diff)
                               : PrintListDiff(diff));
  return diff.Same() ? 0 : kDiffDiffers;
}

}  // namespace qm::tool
