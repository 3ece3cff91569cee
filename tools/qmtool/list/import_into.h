#ifndef QM170_TOOLS_QMTOOL_LIST_IMPORT_INTO_H_
#define QM170_TOOLS_QMTOOL_LIST_IMPORT_INTO_H_

#include <optional>

#include "common/command_io.h"
#include "list/list_commands.h"
#include "list/list_header.h"
#include "list/manager_list.h"

namespace qm::tool {

// import --into LAST: the next issue of the route list LAST with the manager list's reports
// applied, written to the output with the text files of the HELP, KIP and DOR entries it gives
// the list. `issue_month` is the --issue-month given; `header` the sound lines of --header.
// Throws ToolError, or ListError for the faults of LAST or of the reports, before anything is
// written.
int RunImportInto(const ListArguments& arguments, CommandIo& io, std::optional<Month> issue_month,
                  const ListHeader& header);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LIST_IMPORT_INTO_H_
