// qm170: looks up the QSL routes of a DX station in the route list's data file.
#include <langinfo.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/stream_devices.h"
#include "console/terminal_input.h"
#include "console/terminal_output.h"
#include "datafile/file_system.h"
#include "main/session.h"

namespace {

constexpr const char* kUsage =
    "Usage: qm170 [CALL [WORDS...]]\n"
    "Shows the QSL routes of a DX station from the route list's data file.\n"
    "\n"
    "  qm170                      interactive: prompt until Enter on an empty line\n"
    "  qm170 /q                   interactive; Q quits and an empty line looks up \".\"\n"
    "  qm170 @CALL                interactive, with CALL as the first query\n"
    "  qm170 CALL                 one lookup (and its follow-ups), then end\n"
    "  qm170 SH/QSL/NOPAGE CALL   the same, as a DX cluster calls it\n"
    "  qm170 --help | --version   this text, or the version\n"
    "\n"
    "The data file is $QSLMAP followed by QM170.OVL; QSLMAP must end in \"/\".\n"
    "See qm170(1).\n";

constexpr const char* kVersion = "qm170 " QM_VERSION "\n";

// Writes the usage or the version text; the exit status says whether it got out.
int PrintInformation(const char* text) {
  return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}

// Takes the character set of the terminal from the locale and tells whether it is UTF-8. A
// UTF-8 locale that is named but not installed still means a UTF-8 terminal; C.UTF-8 stands
// in for it, so that the line editor reads UTF-8 as well.
bool UseTerminalLocale() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value == nullptr || *value == '\0') continue;
      std::string name(value);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (name.find("utf-8") != std::string::npos || name.find("utf8") != std::string::npos) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
      }
      break;
    }
  }
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Only these two words, exactly and alone, are not a query: no callsign starts with "-", and
  // whatever else a DX cluster passes on stays a lookup.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return PrintInformation(kUsage);
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return PrintInformation(kVersion);
  // A reader that closes the pipe early shows up as a failed write, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  bool screen = isatty(STDOUT_FILENO) != 0;
  bool keyboard = isatty(STDIN_FILENO) != 0;
  // Nothing terminal-related happens for redirected input and output: a one-shot run from
  // another program stays as cheap as it can be.
  bool utf8 = false;
  if (screen || keyboard) {
    qm::InstallSignalHandlers();
    utf8 = UseTerminalLocale();
  }
  std::optional<qm::TerminalOutput> terminal;
  if (screen) terminal.emplace(STDOUT_FILENO, utf8);
  qm::FileOutput redirected(STDOUT_FILENO);
  qm::OutputDevice& output = terminal ? static_cast<qm::OutputDevice&>(*terminal) : redirected;
  // The line editor needs the screen; typing blind into redirected output keeps the terminal's
  // own line mode.
  std::optional<qm::TerminalInput> line_editor;
  if (screen && keyboard) line_editor.emplace(*terminal, utf8);
  qm::FileInput stream(STDIN_FILENO, keyboard);
  qm::InputDevice& input = line_editor ? static_cast<qm::InputDevice&>(*line_editor) : stream;
  qm::Console console(output, input);
  qm::DiskFileSystem files;
  const char* qslmap = std::getenv("QSLMAP");
  return qm::RunProgram(console, files, qslmap ? qslmap : "", qm::JoinArguments(argc, argv));
}
