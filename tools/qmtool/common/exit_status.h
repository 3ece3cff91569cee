#ifndef QM170_TOOLS_QMTOOL_COMMON_EXIT_STATUS_H_
#define QM170_TOOLS_QMTOOL_COMMON_EXIT_STATUS_H_

namespace qm::tool {

// qmtool's exit statuses. Most commands: 0 done (check: the file is sound), 1 failed (check:
// problems found), 2 a wrong command line. The readers (lookup, managed-by, find) tell not
// found (1) from an error (2).
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kReaderNotFound = 1;
inline constexpr int kReaderError = 2;

// Which status a command's failure takes.
enum class ExitPolicy {
  kFailedIsOne,       // a failure is 1, as for build, check and the rest
  kNotFoundThenError  // a reader's: 1 is not found, so a failure is 2
};

inline int FailureStatus(ExitPolicy policy) {
  return policy == ExitPolicy::kNotFoundThenError ? kReaderError : kExitFailed;
}

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_COMMON_EXIT_STATUS_H_
