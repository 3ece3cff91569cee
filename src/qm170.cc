// qm170: looks up the QSL routes of a DX station in the route list's data file.
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "console/console.h"
#include "console/stream_devices.h"
#include "console/terminal_output.h"
#include "datafile/file_system.h"
#include "main/session.h"

int main(int argc, char** argv) {
  // A reader that closes the pipe early shows up as a failed write, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  bool screen = isatty(STDOUT_FILENO) != 0;
  bool keyboard = isatty(STDIN_FILENO) != 0;
  if (keyboard) qm::InstallBreakHandler();
  qm::TerminalOutput terminal(STDOUT_FILENO);
  qm::FileOutput redirected(STDOUT_FILENO);
  qm::OutputDevice& output = screen ? static_cast<qm::OutputDevice&>(terminal) : redirected;
  qm::FileInput input(STDIN_FILENO, keyboard);
  qm::Console console(output, input);
  qm::DiskFileSystem files;
  const char* qslmap = std::getenv("QSLMAP");
  return qm::RunProgram(console, files, qslmap ? qslmap : "", qm::JoinArguments(argc, argv));
}
