#include <new>
#include <optional>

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

// The status of an end by signal, or nullopt for another kind of end.
std::optional<int> SignalStatus(FatalError::Kind kind) {
  switch (kind) {
    case FatalError::Kind::kBreak:
      return ExitBreak;
    case FatalError::Kind::kHangUp:
      return ExitHangUp;
    case FatalError::Kind::kTerminated:
      return ExitTerminated;
    default:
      return std::nullopt;
  }
}

// Reports how the program ends and gives its exit status.
int End(Console& console, const FatalError& error) {
  try {
    switch (error.kind()) {
      case FatalError::Kind::kOutputLost:
      case FatalError::Kind::kHangUp:
      case FatalError::Kind::kTerminated:
        break;
      case FatalError::Kind::kBreak:
        console.ReportBreak();
        break;
      case FatalError::Kind::kError:
        console.ReportFatal(error.what());
        break;
    }
  } catch (const FatalError& during_report) {
    // The report could not be written (standard output is gone), or a signal ended its wait
    // for a key: SIGTERM and SIGHUP still end the program as they do elsewhere.
    if (during_report.kind() == FatalError::Kind::kHangUp ||
        during_report.kind() == FatalError::Kind::kTerminated) {
      return *SignalStatus(during_report.kind());
    }
  }
  return SignalStatus(error.kind()).value_or(ExitFailure);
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
