#include <new>
#include <optional>

#include "base/fatal_error.h"
#include "base/normal_end.h"
#include "datafile/codec_error.h"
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
  return kind == FatalError::Kind::kBreak ? ExitBreak : ExitFailure;
}

int StatusOf(NormalEnd::Kind kind) {
  switch (kind) {
    case NormalEnd::Kind::kEndOfInput:
      return ExitNormal;
    case NormalEnd::Kind::kHangUp:
      return ExitHangUp;
    case NormalEnd::Kind::kTerminated:
      break;
  }
  return ExitTerminated;
}

// Runs the report of how the program ends. The status it returns when something ends the
// report itself replaces the status of the end it reports.
template <typename Report>
std::optional<int> StatusIfReportEnds(Report report) {
  try {
    report();
  } catch (const NormalEnd& during_report) {
    // A signal that ends the wait for a key ends the program as it does elsewhere.
    if (during_report.kind() != NormalEnd::Kind::kEndOfInput) return StatusOf(during_report.kind());
    // The input ended before the report was done.
    return ExitFailure;
  } catch (const FatalError& during_report) {
    // Ctrl-C is a key like any other there; otherwise the report could not be written:
    // standard output is gone.
    if (during_report.kind() != FatalError::Kind::kBreak) return ExitFailure;
  }
  return std::nullopt;
}

// Reports how the program ends and gives its exit status.
int End(Console& console, const FatalError& error) {
  std::optional<int> ended = StatusIfReportEnds([&] {
    switch (error.kind()) {
      case FatalError::Kind::kOutputLost:
        break;
      case FatalError::Kind::kBreak:
        console.ReportBreak();
        break;
      case FatalError::Kind::kError:
        console.ReportFatal(error.what());
        break;
    }
  });
  return ended.value_or(StatusOf(error.kind()));
}

int End(Console& console, const NormalEnd& end) {
  std::optional<int> ended = StatusIfReportEnds([&] {
    if (end.kind() == NormalEnd::Kind::kEndOfInput) console.Flush();
  });
  return ended.value_or(StatusOf(end.kind()));
}

}  // namespace

FatalError UndecodableDataFile() { return FatalError(kIllegalFunctionCall); }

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
  } catch (const NormalEnd& end) {
    return End(console, end);
  } catch (const CodecError&) {
    return End(console, UndecodableDataFile());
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
