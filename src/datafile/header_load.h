#ifndef QM170_DATAFILE_HEADER_LOAD_H_
#define QM170_DATAFILE_HEADER_LOAD_H_

// Loading the header strings from the data file.

#include "datafile/header.h"
#include "datafile/record_view.h"

namespace qm {

// Reads TextView records 4732 to 4741 through an open view, in ascending order, and decodes
// the header strings they hold.
HeaderStrings LoadHeaderStrings(TextView& view);

}  // namespace qm

#endif  // QM170_DATAFILE_HEADER_LOAD_H_
