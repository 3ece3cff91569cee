#ifndef QM170_TOOLS_QMTOOL_LIST_LIST_COMMANDS_H_
#define QM170_TOOLS_QMTOOL_LIST_LIST_COMMANDS_H_

// The maintainer's sub-commands: build, dump, check, import, export and generate.
//
// Exit status: 0 done (check: the file is sound), 1 failed (check: problems found), 2 a wrong
// command line.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

namespace qm::tool {

// What the maintainer's commands take from the command line.
struct ListArguments {
  std::string Input;
  std::string Output;
  std::string TextDirectory;  // empty: build checks no text file; check looks beside the file
  bool Quiet = false;
  std::string IssueMonth;  // YYYY-MM; empty: the newest month of the list
  bool SkipBad = false;    // import: write the lines that can be used, list the others
  std::string HeaderFile;  // import: the header lines to put first in the list
  std::string Into;        // import: the last issue's route list, which the reports update
  uint32_t Seed = 1;
};

// Each command's own help, its options and the command itself, run on the process's standard
// output and error.
extern const char* const kBuildDetails;
void BuildOptions(CLI::App& command, ListArguments& arguments);
int BuildCommand(const ListArguments& arguments);

extern const char* const kDumpDetails;
void DumpOptions(CLI::App& command, ListArguments& arguments);
int DumpCommand(const ListArguments& arguments);

extern const char* const kCheckDetails;
void CheckOptions(CLI::App& command, ListArguments& arguments);
int CheckCommand(const ListArguments& arguments);

extern const char* const kImportDetails;
void ImportOptions(CLI::App& command, ListArguments& arguments);
int ImportCommand(const ListArguments& arguments);

extern const char* const kExportDetails;
void ExportOptions(CLI::App& command, ListArguments& arguments);
int ExportCommand(const ListArguments& arguments);

extern const char* const kGenerateDetails;
void GenerateOptions(CLI::App& command, ListArguments& arguments);
int GenerateCommand(const ListArguments& arguments);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LIST_LIST_COMMANDS_H_
