#ifndef QM170_TOOLS_QMTOOL_COMMON_CSV_FIELD_H_
#define QM170_TOOLS_QMTOOL_COMMON_CSV_FIELD_H_

#include <string>
#include <string_view>

namespace qm::tool {

// Appends `value` to a CSV line that a spreadsheet opens safely: what comes from a log or a
// list may be written to run there. Control characters are escaped as the plain output
// escapes them (PrintableText); a value that begins with "=", "+", "-", "@", a tab or a CR gets
// a leading "'", which keeps a spreadsheet from taking it as a formula, unless it is a plain
// number such as -10. The value then stands bare, or in double quotes with its quotes doubled
// when it holds a comma or a quote.
void AppendCsvField(std::string_view value, std::string& line);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_COMMON_CSV_FIELD_H_
