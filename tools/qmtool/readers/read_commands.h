#ifndef QM170_TOOLS_QMTOOL_READERS_READ_COMMANDS_H_
#define QM170_TOOLS_QMTOOL_READERS_READ_COMMANDS_H_

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "common/command_io.h"

namespace qm::tool {

// The sub-commands that look things up in a data file: lookup, managed-by and find.
//
// Exit status: 0 when every call was found (lookup) or something matched (managed-by, find),
// 1 when not, 2 on an error: a missing, unreadable or bad data file, a bad argument, standard
// output that cannot be written (common/exit_status.h).

// What the readers take from the command line.
struct ReaderArguments {
  std::vector<std::string> Calls;  // lookup
  std::string Call;                // managed-by
  std::string Pattern;
  std::string DataFile;  // --data; empty: where qm170 looks
  bool Json = false;
};

// What each command does, for its own help, with its exit statuses.
extern const char* const kLookupDetails;
extern const char* const kManagedByDetails;
extern const char* const kFindDetails;

void LookupOptions(CLI::App& command, ReaderArguments& arguments);
void ManagedByOptions(CLI::App& command, ReaderArguments& arguments);
void FindOptions(CLI::App& command, ReaderArguments& arguments);

// Each command on `io`; returns the exit status of an answer (0 or 1) and throws ToolError when
// it fails. lookup reads the calls that "-" (or no call, when standard input is no terminal)
// stands for from the io's standard input, answering each as it comes.
int RunLookup(const ReaderArguments& arguments, CommandIo& io);
int RunManagedBy(const ReaderArguments& arguments, CommandIo& io);
int RunFind(const ReaderArguments& arguments, CommandIo& io);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_READERS_READ_COMMANDS_H_
