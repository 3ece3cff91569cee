#ifndef QM170_TOOLS_QMTOOL_READERS_READ_COMMANDS_H_
#define QM170_TOOLS_QMTOOL_READERS_READ_COMMANDS_H_

#include <CLI/CLI.hpp>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/exit_status.h"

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
// The arguments of `qmtool lookup [--json] [--data FILE] CALL...` read without building the
// whole command line parser, which would cost a one-shot lookup more than the lookup itself;
// nullopt for every other command line, which the parser then reads.
std::optional<ReaderArguments> PlainLookupArguments(int argc, const char* const* argv);
void ManagedByOptions(CLI::App& command, ReaderArguments& arguments);
void FindOptions(CLI::App& command, ReaderArguments& arguments);

// Each command with QSLMAP given as `qslmap` (empty when unset), its output written to `out`
// and its errors to `errors`; returns the exit status. lookup reads the calls that "-" (or no
// call, when `in` is no terminal) stands for from `in`, answering each as it comes.
int RunLookup(const ReaderArguments& arguments, const std::string& qslmap, std::istream& in,
              bool in_is_terminal, std::ostream& out, std::ostream& errors);
int RunManagedBy(const ReaderArguments& arguments, const std::string& qslmap, std::ostream& out,
                 std::ostream& errors);
int RunFind(const ReaderArguments& arguments, const std::string& qslmap, std::ostream& out,
            std::ostream& errors);

// The same on the process's environment, standard input, output and error.
int LookupCommand(const ReaderArguments& arguments);
int ManagedByCommand(const ReaderArguments& arguments);
int FindCommand(const ReaderArguments& arguments);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_READERS_READ_COMMANDS_H_
