#ifndef QM170_TOOLS_QMTOOL_LIST_CSV_READER_H_
#define QM170_TOOLS_QMTOOL_LIST_CSV_READER_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "list/route_list.h"

namespace qm::tool {

// Delimited text as logging programs and spreadsheets write it: lines ending in CR LF, LF or a
// bare CR, a UTF-8 byte order mark or none, one separator for the whole file, fields in double
// quotes with "" for a quote inside, a separator after the last field or none.

// One line of fields.
struct CsvRow {
  int Line = 0;
  std::vector<std::string> Fields;  // blanks around each field dropped, quotes removed
};

// What reading the whole text found besides its rows.
struct CsvTable {
  char Separator = ';';
  ListFaults Faults;   // lines that cannot be split into fields
  ListFaults Refusal;  // why the file as a whole cannot be read; then no rows
};

// Hands each line that is not blank to `each_row`, in order, one at a time, so that memory does
// not grow with the text. The separator is ";", or "," or a tab when the file holds no ";" and
// uses that one.
CsvTable ReadCsv(std::string_view text, const std::function<void(const CsvRow&)>& each_row);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LIST_CSV_READER_H_
