/*
 * Turns the program's arguments into a run mode and a first query, then loads the issue and prints
 * the banner. StartUp normalises the text before PrepareCommandLine splits it, and sets the data
 * file path before LoadIssue, which receives it only through the issue state.
 */
#include "base/text.h"
#include "lookup/issue_load.h"
#include "main/session.h"

namespace qm {
namespace {

constexpr const char* kMissingOrCorrupt = " missing or corrupt. Program terminated.";

}  // namespace

CommandLineState PrepareCommandLine(const std::string& command_line) {
  CommandLineState command;
  command.CommandTail = command_line;
  if (!command.CommandTail.empty() && command.CommandTail.front() == '@') {
    command.PresetQuery = command.CommandTail.substr(1);
    command.CommandTail.clear();
  }
  // Only an exact match counts: "/Q " with a trailing blank stays a one-shot query. QuitWord
  // otherwise remains empty, so an empty line quits.
  if (command.CommandTail == "/Q") {
    command.QuitWord = "Q";
    command.QuitHint = "Q";
    command.CommandTail.clear();
  } else {
    command.QuitHint = "Press enter";
  }
  size_t nopage = command.CommandTail.find("/NOPAGE");
  if (nopage != std::string::npos) {
    // The cluster form loses its 14-character prefix; elsewhere the text from "/NOPAGE" on goes,
    // so "DL1ABC /NOPAGE EXTRA" leaves "DL1ABC ".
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
  issue.DataFilePath = DataFilePathIn(session.QslMap, issue.IssueNumber);
  session.Command = PrepareCommandLine(command_line);
  HeaderFaults faults = LoadIssue(session.DataFile, issue);
  // Checked first because this fault ends the run by exception, with a different report from the
  // message below.
  if (faults.contains(HeaderFault::kUnreadable)) throw UndecodableDataFile();
  if (!ServesIssue(faults)) {
    console.Print(issue.DataFilePath);
    console.PrintLine(kMissingOrCorrupt);
    return false;
  }
  const HeaderStrings& h = issue.Header;
  console.PrintLine({"***", h[HeaderListName], ", Issue ", TrimLeadingBlanks(h[HeaderIssueNumber]),
                     ", ", issue.IssueDate, "***"});
  console.PrintLine({h[HeaderEdition], ".  ", h[HeaderBannerNote]});
  console.PrintLine({"QM", h[HeaderIssueNumber], ".EXE: ", h[HeaderProgramLine], "."});
  console.PrintLine();
  console.PrintLine("        Type ? for information about this program or ");
  console.PrintLine("        Type KIP or type DOR to read our current columns");
  return true;
}

}  // namespace qm
