#ifndef QM170_DATAFILE_HEADER_LOAD_H_
#define QM170_DATAFILE_HEADER_LOAD_H_

// Loading the header from the data file, and what of it is wrong.

#include <set>
#include <string>

#include "datafile/file_system.h"
#include "datafile/header.h"
#include "datafile/six_bit.h"

namespace qm {

// What can be wrong with a data file's header, each fault on its own.
enum class HeaderFault {
  kUnreadable,        // the header text holds fewer than 18 NULs: there are no header strings
  kIssueCopyDiffers,  // header 2, the issue, differs from its check copy, header 17
  kOtherIssue,        // header 2 names another issue than the one asked for
  kBiasOutOfRange,    // header 15's CharBias lies outside 0 to MaxCharBias
  kBiasNotWhole,      // header 15's CharBias has a fraction
};

using HeaderFaults = std::set<HeaderFault>;

// Whether qm170 serves the issue of a header with `faults`: the header is readable and names
// the issue in both copies. qm170 takes any CharBias; a record that it leaves without a
// character code fails to decode when it is read.
bool ServesIssue(const HeaderFaults& faults);

// A data file's header: its strings, its CharBias and its faults.
struct LoadedHeader {
  HeaderStrings Strings;
  CharBias Bias = 0;
  HeaderFaults Faults;
};

// Opens the TextView of `path`, reads the header and closes the view; `issue` is the issue the
// header must name. A failed read is a FatalError.
LoadedHeader LoadHeader(FileSystem& files, const std::string& path, int issue);

// The CharBias that header 15 gives. A bias beyond the range where it could still give a
// character code (0 to 255 from six-bit values 0 to 63) is held as the nearest value outside
// it, which the first decode refuses just the same: no text can overflow the conversion.
CharBias BiasOf(const std::string& text);

}  // namespace qm

#endif  // QM170_DATAFILE_HEADER_LOAD_H_
