#ifndef QM170_TOOLS_QMTOOL_LOGS_LOG_COMMANDS_H_
#define QM170_TOOLS_QMTOOL_LOGS_LOG_COMMANDS_H_

// The sub-commands that read an ADIF log against the data file: annotate and cards.
//
// Exit status: 0 done, 1 when the log or the data file cannot be read or the output not be
// written.

#include <CLI/CLI.hpp>
#include <string>

#include "common/command_io.h"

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
  bool Differences = false;  // annotate's --differences
  std::string MarkSent;      // cards' --mark-sent: the marked log to write; empty: none
  std::string SentDate;      // cards' --date, YYYYMMDD; empty: the UTC day of the run
};

extern const char* const kAnnotateDetails;
extern const char* const kCardsDetails;

void AnnotateCommandOptions(CLI::App& command, LogArguments& arguments);
void CardsCommandOptions(CLI::App& command, LogArguments& arguments);

// Each command on `io`: annotate's log goes to -o or, without it, to standard output, cards'
// list to standard output; the summary, notes and repairs to standard error. Returns 0 and
// throws ToolError when the log or the data file cannot be read or the output not be written.
int RunAnnotate(const LogArguments& arguments, CommandIo& io);
int RunCards(const LogArguments& arguments, CommandIo& io);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LOGS_LOG_COMMANDS_H_
