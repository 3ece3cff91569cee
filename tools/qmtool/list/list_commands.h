#ifndef QM170_TOOLS_QMTOOL_LIST_LIST_COMMANDS_H_
#define QM170_TOOLS_QMTOOL_LIST_LIST_COMMANDS_H_

// The maintainer's sub-commands: build, dump, check, import, export and generate.
//
// Exit status: 0 done (check: the file is sound), 1 failed (check: problems found), 2 a wrong
// command line.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

#include "common/command_io.h"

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

// Each command's own help, its options and the command itself, run on `io`: each returns its
// exit status and throws ToolError, or ListError for the faults of a list, when it fails.
extern const char* const kBuildDetails;
void BuildOptions(CLI::App& command, ListArguments& arguments);
int RunBuild(const ListArguments& arguments, CommandIo& io);

extern const char* const kDumpDetails;
void DumpOptions(CLI::App& command, ListArguments& arguments);
int RunDump(const ListArguments& arguments, CommandIo& io);

extern const char* const kCheckDetails;
void CheckOptions(CLI::App& command, ListArguments& arguments);
int RunCheck(const ListArguments& arguments, CommandIo& io);

extern const char* const kImportDetails;
void ImportOptions(CLI::App& command, ListArguments& arguments);
int RunImport(const ListArguments& arguments, CommandIo& io);

extern const char* const kExportDetails;
void ExportOptions(CLI::App& command, ListArguments& arguments);
int RunExport(const ListArguments& arguments, CommandIo& io);

extern const char* const kGenerateDetails;
void GenerateOptions(CLI::App& command, ListArguments& arguments);
int RunGenerate(const ListArguments& arguments, CommandIo& io);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LIST_LIST_COMMANDS_H_
