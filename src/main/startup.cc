#include "base/numbers.h"
#include "base/text.h"
#include "datafile/date_cell.h"
#include "datafile/header_load.h"
#include "main/session.h"

namespace qm {
namespace {

constexpr const char* kMissingOrCorrupt = " missing or corrupt. Program terminated.";

// The bias of header element 15. A bias beyond the range where it could still give a
// character code (0 to 255 from six-bit values 0 to 63) is held as the nearest value outside
// it, which the first decode refuses just the same: no text can overflow the conversion.
CharBias BiasOf(const std::string& text) {
  constexpr double Farthest = 1024;
  double bias = NumericValue(text);
  if (!(bias >= -Farthest)) return -Farthest;
  if (bias > Farthest) return Farthest;
  return static_cast<CharBias>(bias);
}

}  // namespace

CommandLineState PrepareCommandLine(const std::string& command_line) {
  CommandLineState command;
  command.CommandTail = command_line;
  if (!command.CommandTail.empty() && command.CommandTail.front() == '@') {
    command.PresetQuery = command.CommandTail.substr(1);
    command.CommandTail.clear();
  }
  if (command.CommandTail == "/Q") {
    // Characters, not literals: for these GCC 12 at -O3 falsely warns of an overlapping copy.
    command.QuitWord = 'Q';
    command.QuitHint = 'Q';
    command.CommandTail.clear();
  } else {
    command.QuitHint = "Press enter";
  }
  size_t nopage = command.CommandTail.find("/NOPAGE");
  if (nopage != std::string::npos) {
    if (command.CommandTail.substr(0, 14) == "SH/QSL/NOPAGE ") {
      command.CommandTail.erase(0, 14);
    } else {
      command.CommandTail.erase(nopage);
    }
  }
  return command;
}

bool StartUp(Session& session, const std::string& arguments) {
  Console& console = session.Console;
  IssueState& issue = session.Issue;
  std::string command_line = UpperCase(TrimLeadingBlanks(arguments));
  if (command_line.empty()) console.ClearScreen();
  std::string issue_number = std::to_string(issue.IssueNumber);
  issue.DataFilePath = session.QslMap + "QM" + issue_number + ".OVL";
  issue.IssueDate = ReadDateCell(session.Files, issue.DataFilePath, issue.IssueNumber);
  session.Command = PrepareCommandLine(command_line);
  {
    TextView view(session.Files, issue.DataFilePath);
    issue.Header = LoadHeaderStrings(view);
  }
  const HeaderStrings& h = issue.Header;
  if (h[2] != h[17] || h[2] != issue_number) {
    console.Print(issue.DataFilePath);
    console.PrintLine(kMissingOrCorrupt);
    return false;
  }
  issue.Bias = BiasOf(h[15]);
  console.PrintLine(
      {"***", h[1], ", Issue ", TrimLeadingBlanks(h[2]), ", ", issue.IssueDate, "***"});
  console.PrintLine({h[3], ".  ", h[4]});
  console.PrintLine({"QM", h[2], ".EXE: ", h[5], "."});
  console.PrintLine();
  console.PrintLine("        Type ? for information about this program or ");
  console.PrintLine("        Type KIP or type DOR to read our current columns");
  return true;
}

}  // namespace qm
