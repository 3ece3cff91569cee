#ifndef QM170_TOOLS_QMTOOL_LIST_DIFF_COMMAND_H_
#define QM170_TOOLS_QMTOOL_LIST_DIFF_COMMAND_H_

// qmtool diff OLD NEW: what changed between two issues of a list, each a data file or a route
// list.
//
// Exit status, as diff(1): 0 when the two are the same (a renumbering alone is no change), 1
// when they differ, 2 when a file cannot be read or the command line is wrong.

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>

namespace qm::tool {

struct DiffArguments {
  std::string Before;
  std::string After;
  bool Csv = false;
  bool Json = false;
};

inline constexpr int kDiffDiffers = 1;
inline constexpr int kDiffTrouble = 2;

extern const char* const kDiffDetails;

void DiffOptions(CLI::App& command, DiffArguments& arguments);

// The difference to `out`, messages to `errors`; returns the exit status.
int RunDiff(const DiffArguments& arguments, std::ostream& out, std::ostream& errors);

// The same on standard output and standard error.
int DiffCommand(const DiffArguments& arguments);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LIST_DIFF_COMMAND_H_
