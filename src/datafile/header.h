#ifndef QM170_DATAFILE_HEADER_H_
#define QM170_DATAFILE_HEADER_H_

#include <array>
#include <string>
#include <vector>

#include "datafile/layout.h"
#include "datafile/record_view.h"

namespace qm {

// The header texts, elements 1 to 18 (element 0 is never used).
using HeaderStrings = std::array<std::string, HeaderStringCount + 1>;

// Reads TextView records 4732 to 4741 through an open view and cuts their joined text at its
// first 18 NULs. Fewer than 18 NULs: "Illegal function call".
HeaderStrings LoadHeaderStrings(TextView& view);

// The nine header blocks (TextView records 4732 to 4740) that load as `strings`. Throws
// std::invalid_argument when an element holds a NUL or a code over 127, when blanks in a row
// would be shrunk, or when the text does not fit nine blocks.
std::vector<TextRecordBytes> EncodeHeaderBlocks(const HeaderStrings& strings);

}  // namespace qm

#endif  // QM170_DATAFILE_HEADER_H_
