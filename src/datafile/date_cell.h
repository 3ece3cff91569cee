#ifndef QM170_DATAFILE_DATE_CELL_H_
#define QM170_DATAFILE_DATE_CELL_H_

// DateCells: cell n, read as its 9 raw bytes without decoding, is the date of issue n.

#include <string>

#include "datafile/file_system.h"

namespace qm {

// Opens the CallView, reads the DateCell of `issue`, copies it and closes the view.
std::string ReadDateCell(FileSystem& files, const std::string& path, int issue);

}  // namespace qm

#endif  // QM170_DATAFILE_DATE_CELL_H_
