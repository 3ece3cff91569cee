/*
 * Reads an issue's date as raw bytes from the cell at CallCellBase plus issue.
 */
#include "datafile/date_cell.h"

#include "datafile/record_view.h"

namespace qm {

std::string ReadDateCell(FileSystem& files, const std::string& path, int issue) {
  CallView view(files, path);
  auto cell = view.Read(CallCellBase + issue);
  return std::string(cell.begin(), cell.end());
}

}  // namespace qm
