#ifndef QM170_BASE_FATAL_ERROR_H_
#define QM170_BASE_FATAL_ERROR_H_

// The one exception that ends the program, and the messages it carries.

#include <stdexcept>
#include <string>

namespace qm {

// An error that ends the program: main writes its message in the fatal error report. The ends
// that are no error are NormalEnd (base/normal_end.h).
class FatalError : public std::runtime_error {
 public:
  // How the program ends: with the report of an error, after Ctrl-C ("*Break*"), or quietly
  // because standard output is gone and nothing more can be shown.
  enum class Kind { kError, kBreak, kOutputLost };

  explicit FatalError(const std::string& message, Kind kind = Kind::kError)
      : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// The messages a fatal error can carry.
inline constexpr const char* kIllegalFunctionCall = "Illegal function call";
inline constexpr const char* kInputPastEnd = "Input past end of file";
inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kPathNotFound = "Path not found";
inline constexpr const char* kBadFileName = "Bad file name";
inline constexpr const char* kTooManyFiles = "Too many files";
inline constexpr const char* kPermissionDenied = "Permission denied";
inline constexpr const char* kPathFileAccessError = "Path/File access error";
inline constexpr const char* kDeviceIoError = "Device I/O error";
inline constexpr const char* kBreak = "*Break*";
// The messages of an exception that is no FatalError, which should never be seen.
inline constexpr const char* kOutOfMemory = "Out of memory";
inline constexpr const char* kInternalError = "Internal error";

}  // namespace qm

#endif  // QM170_BASE_FATAL_ERROR_H_
