#include "list/diff_command.h"

#include <algorithm>
#include <iostream>

#include "common/data_file.h"
#include "common/input_file.h"
#include "datafile/codec_error.h"
#include "datafile/memory_file_system.h"
#include "list/builder.h"
#include "list/list_diff.h"

namespace qm::tool {
namespace {

// One of the two issues compared, held in memory: a data file as it is, or the file that build
// makes of a route list.
class ComparedFile {
 public:
  // Throws std::runtime_error, or ListError for a route list that does not build, naming the
  // file.
  explicit ComparedFile(const std::string& path) {
    std::string bytes = ReadDataFileBytes(path);
    files_.Add(path, bytes);
    try {
      issue_ = LoadServedIssue(files_, path);
      return;
    } catch (const std::exception&) {
      // No text holds a NUL; a file with one can only be meant as a data file, and is a bad one.
      if (bytes.find('\0') != std::string::npos) throw;
    }
    ListText text = ReadListFile(path);
    RouteList list = ParseRouteList(text.Text, path);
    list.Faults.Add(text.Faults);
    std::vector<uint8_t> built = BuildDataFile(list);
    files_.Add(path, std::move(built));
    issue_ = LoadServedIssue(files_, path);
  }

  ListIssue Read() { return ReadListIssue(RouteData{files_, issue_}); }

 private:
  MemoryFileSystem files_;
  IssueState issue_;
};

ListIssue ReadIssue(const std::string& path) {
  ComparedFile file(path);
  try {
    return file.Read();
  } catch (const CodecError& error) {
    throw std::runtime_error(path + ": " + error.what() +
                             ", where qm170 would end a lookup: qmtool check tells more");
  }
}

}  // namespace

const char* const kDiffDetails =
    "Tells what changed between two issues of a list, each a data file or a route list (built "
    "in memory as build builds it): the header strings and the issue date, the keys added and "
    "removed, and each key whose own routes changed with its routes before and after, in index "
    "order; under a changed reference (*CALL), the keys whose routes name it. Routes are "
    "compared by what they say and the date of their issue, not by issue number: the monthly "
    "renumbering is no change, and is reported once as such. See docs/json.md.\n\nExit status: "
    "0 the same, 1 they differ, 2 a file cannot be read.\n";

void DiffOptions(CLI::App& command, DiffArguments& arguments) {
  command.add_option("OLD", arguments.Before, "the older issue: a data file or a route list")
      ->required();
  command.add_option("NEW", arguments.After, "the newer issue: a data file or a route list")
      ->required();
  CLI::Option* csv = command.add_flag(
      "--csv", arguments.Csv,
      "one CSV line per route of a changed key: change,key,side,issue,date,current,kind,"
      "meaning,call,text");
  command.add_flag("--json", arguments.Json, "one JSON document (docs/json.md)")->excludes(csv);
}

int RunDiff(const DiffArguments& arguments, std::ostream& out, std::ostream& errors) {
  ListDiff diff;
  try {
    ListIssue before = ReadIssue(arguments.Before);
    ListIssue after = ReadIssue(arguments.After);
    diff = CompareIssues(before, after);
  } catch (const ListError& error) {
    ReportListError(error.ClosedBy("qmtool", " in a route list; nothing compared"), errors);
    return kDiffTrouble;
  } catch (const std::exception& error) {
    errors << "qmtool: " << error.what() << "\n";
    return kDiffTrouble;
  }
  out << (arguments.Json  ? ListDiffJson(diff)
          : arguments.Csv ? ListDiffCsv(diff)
                          : PrintListDiff(diff));
  out.flush();
  return diff.Same() ? 0 : kDiffDiffers;
}

int DiffCommand(const DiffArguments& arguments) { return RunDiff(arguments, std::cout, std::cerr); }

}  // namespace qm::tool
