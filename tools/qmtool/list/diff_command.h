#ifndef QM170_TOOLS_QMTOOL_LIST_DIFF_COMMAND_H_
#define QM170_TOOLS_QMTOOL_LIST_DIFF_COMMAND_H_

// qmtool diff OLD NEW: what changed between two issues of a list, each a data file or a route
// list.
//
// Exit status, as diff(1): 0 when the two are the same (a renumbering alone is no change), 1
// when they differ, 2 when a file cannot be read or the command line is wrong.

#include <CLI/CLI.hpp>
#include <string>

#include "common/command_io.h"

namespace qm::tool {

struct DiffArguments {
  std::string Before;
  std::string After;
  bool Csv = false;
  bool Json = false;
};

extern const char* const kDiffDetails;

void DiffOptions(CLI::App& command, DiffArguments& arguments);

// The difference to standard output; returns the exit status of the answer (0 or 1) and
// throws ToolError, or ListError for a route list that does not build, when a file cannot be
// read.
int RunDiff(const DiffArguments& arguments, CommandIo& io);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LIST_DIFF_COMMAND_H_
