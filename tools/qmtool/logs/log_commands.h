#ifndef QM170_TOOLS_QMTOOL_LOG_COMMANDS_H_
#define QM170_TOOLS_QMTOOL_LOG_COMMANDS_H_

// The sub-commands that read an ADIF log against the data file: annotate and cards.
//
// Exit status: 0 done, 1 when the log or the data file cannot be read or the output not be
// written.

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>

#include "logs/adif_writer.h"

namespace qm::tool {

struct LogArguments {
  std::string Log;
  std::string Output;    // annotate's -o; empty: standard output
  std::string DataFile;  // --data; empty: where qm170 looks
  bool Current = false;
  bool Overwrite = false;
  bool Lenient = false;
  bool Quiet = false;
  bool Csv = false;
  bool All = false;
};

extern const char* const kAnnotateDetails;
extern const char* const kCardsDetails;

void AnnotateCommandOptions(CLI::App& command, LogArguments& arguments);
void CardsCommandOptions(CLI::App& command, LogArguments& arguments);

// Each command with QSLMAP given as `qslmap` (empty when unset); annotate's log goes to `-o`
// or, without it, to `out`, cards' list to `out`; messages to `errors`. Returns the exit
// status.
int RunAnnotate(const LogArguments& arguments, const std::string& qslmap, ByteSink& out,
                std::ostream& errors);
int RunCards(const LogArguments& arguments, const std::string& qslmap, std::ostream& out,
             std::ostream& errors);

// The same on the process's environment, standard output and standard error.
int AnnotateCommand(const LogArguments& arguments);
int CardsCommand(const LogArguments& arguments);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LOG_COMMANDS_H_
