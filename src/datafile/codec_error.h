#ifndef QM170_DATAFILE_CODEC_ERROR_H_
#define QM170_DATAFILE_CODEC_ERROR_H_

// The one error of the data file's codecs.

#include <stdexcept>

namespace qm {

// Bytes that decode to no text (a character code outside 0 to 255, an index record without a
// route marker, a BlockRef cut short, a header text short of its NULs), or a text that the
// format cannot hold. The message says what the codec found; what a user is told is each
// program's own: qm170 stops with "Illegal function call", qmtool names the fault.
class CodecError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace qm

#endif  // QM170_DATAFILE_CODEC_ERROR_H_
