#ifndef QM170_TOOLS_QMTOOL_COMMON_EXIT_STATUS_H_
#define QM170_TOOLS_QMTOOL_COMMON_EXIT_STATUS_H_

namespace qm::tool {

// qmtool's exit statuses. Most commands: 0 done (check: the file is sound), 1 failed (check:
// problems found), 2 a wrong command line. The readers (lookup, managed-by, find) tell not
// found (1) from an error (2), diff different (1) from an error (2), and serve fails with 2.
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kReaderNotFound = 1;
inline constexpr int kReaderError = 2;
inline constexpr int kDiffDiffers = 1;

// Which status a command's failure takes.
enum class ExitPolicy {
  kFailureIsOne,  // build, check and the rest
  kFailureIsTwo,  // the readers and diff, whose 1 is an answer (not found, or different), and
                  // serve, which fails as a daemon's command line does
};

inline int FailureStatus(ExitPolicy policy) {
  return policy == ExitPolicy::kFailureIsTwo ? kReaderError : kExitFailed;
}

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_COMMON_EXIT_STATUS_H_
