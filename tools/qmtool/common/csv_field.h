#ifndef QM170_TOOLS_QMTOOL_COMMON_CSV_FIELD_H_
#define QM170_TOOLS_QMTOOL_COMMON_CSV_FIELD_H_

#include <string>
#include <string_view>

namespace qm::tool {

// Appends `value` to a CSV line as a spreadsheet reads it back: bare, or in double quotes with
// its quotes doubled when it holds a comma, a quote or a line end.
void AppendCsvField(std::string_view value, std::string& line);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_COMMON_CSV_FIELD_H_
