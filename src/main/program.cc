#include <new>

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

namespace {

// The exit status of each way the program ends.
int StatusOf(FatalError::Kind kind) {
  switch (kind) {
    case FatalError::Kind::kQuit:
      return ExitNormal;
    case FatalError::Kind::kBreak:
      return ExitBreak;
    case FatalError::Kind::kHangUp:
      return ExitHangUp;
    case FatalError::Kind::kTerminated:
      return ExitTerminated;
    case FatalError::Kind::kError:
    case FatalError::Kind::kOutputLost:
      break;
  }
  return ExitFailure;
}

// Reports how the program ends and gives its exit status.
int End(Console& console, const FatalError& error) {
  try {
    switch (error.kind()) {
      case FatalError::Kind::kOutputLost:
      case FatalError::Kind::kHangUp:
      case FatalError::Kind::kTerminated:
        break;
      case FatalError::Kind::kQuit:
        console.Flush();
        break;
      case FatalError::Kind::kBreak:
        console.ReportBreak();
        break;
      case FatalError::Kind::kError:
        console.ReportFatal(error.what());
        break;
    }
  } catch (const FatalError& during_report) {
    switch (during_report.kind()) {
      // A signal that ends the wait for a key ends the program as it does elsewhere.
      case FatalError::Kind::kHangUp:
      case FatalError::Kind::kTerminated:
        return StatusOf(during_report.kind());
      // Ctrl-C is a key like any other there.
      case FatalError::Kind::kBreak:
        break;
      // The report could not be written: standard output is gone.
      default:
        return ExitFailure;
    }
  }
  return StatusOf(error.kind());
}

}  // namespace

int RunProgram(Console& console, FileSystem& files, const std::string& qslmap,
               const std::string& arguments) {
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
    return End(console, error);
  } catch (const std::bad_alloc&) {
    // Never meant to happen: the end is still that of a fatal error, with the terminal
    // restored on the way out.
    return End(console, FatalError(kOutOfMemory));
  } catch (...) {
    return End(console, FatalError(kInternalError));
  }
}

}  // namespace qm
