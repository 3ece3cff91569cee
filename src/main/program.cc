#include "base/fatal_error.h"
#include "main/session.h"

namespace qm {

// Exit statuses: a normal end, a fatal error or a refused data file, and, as a shell reports
// a program ended by a signal, 128 + SIGINT, SIGHUP or SIGTERM.
constexpr int ExitNormal = 0;
constexpr int ExitFailure = 1;
constexpr int ExitBreak = 130;
constexpr int ExitHangUp = 129;
constexpr int ExitTerminated = 143;

std::string JoinArguments(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line.push_back(' ');
    line += argv[i];
  }
  return line;
}

int RunProgram(Console& console, FileSystem& files, const std::string& qslmap,
               const std::string& arguments) {
  try {
    try {
      Session session(console, files, qslmap);
      if (!StartUp(session, arguments)) {
        console.Flush();
        return ExitFailure;
      }
      RunQueryLoop(session);
      console.Flush();
      return ExitNormal;
    } catch (const FatalError& error) {
      switch (error.kind()) {
        case FatalError::Kind::kOutputLost:
          return ExitFailure;
        case FatalError::Kind::kBreak:
          console.ReportBreak();
          return ExitBreak;
        case FatalError::Kind::kHangUp:
          return ExitHangUp;
        case FatalError::Kind::kTerminated:
          return ExitTerminated;
        case FatalError::Kind::kQuit:
          console.Flush();
          return ExitNormal;
        case FatalError::Kind::kError:
          console.ReportFatal(error.what());
          return ExitFailure;
      }
    }
  } catch (const FatalError&) {
    // The report itself could not be written: standard output is gone.
  }
  return ExitFailure;
}

}  // namespace qm
