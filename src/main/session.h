#ifndef QM170_MAIN_SESSION_H_
#define QM170_MAIN_SESSION_H_

// One run of qm170: its state, start-up and the query loop.

#include <string>

#include "base/fatal_error.h"
#include "console/console.h"
#include "datafile/file_system.h"
#include "datafile/query_file_system.h"
#include "display/display.h"
#include "lookup/lookup_state.h"
#include "lookup/route_walk.h"

namespace qm {

// What the command line asked for.
struct CommandLineState {
  std::string CommandTail;  // empty: interactive; otherwise the one-shot query line
  std::string PresetQuery;  // the first interactive query, from "@CALL"
  std::string QuitWord;     // the input that ends an interactive run
  std::string QuitHint;     // shown in the prompt
};

// The query loop's own state.
struct QueryLoopState {
  std::string QueryText;
  bool FollowMode = false;
  // Where the display of the last lookup outside the follow-ups ended, and what it looked up:
  // "+" and "-" step from that key, not from the last reference followed.
  RecordNumber BrowseAnchor = 0;
  std::string BrowseQuery;
  int BrowseCount = 0;
  int OneShotDone = 0;
};

// One run of the program: its surroundings and all of its state.
struct Session {
  Session(qm::Console& console, FileSystem& files, std::string qslmap)
      : Console(console), Files(files), DataFile(files), QslMap(std::move(qslmap)) {}

  qm::Console& Console;
  FileSystem& Files;
  // The data file, opened once per query: in one-shot form once for the whole run.
  QueryFileSystem DataFile;
  std::string QslMap;  // the directory prefix of the data file and the text files

  IssueState Issue;
  CommandLineState Command;
  QueryLoopState Loop;
  RouteWalk Lookup{RouteData{DataFile, Issue}};  // the index cursor and the key being walked
  DisplayState Display;
};

// Start-up: reads the issue date, prepares the command line, loads and checks the header and
// prints the banner. Returns false when the data file is missing or of another issue (the
// message has been printed).
bool StartUp(Session& session, const std::string& command_line);

// Prepares CommandTail, PresetQuery, QuitWord and QuitHint from the normalised command line.
CommandLineState PrepareCommandLine(const std::string& command_line);

// The query loop; returns when the program ends normally.
void RunQueryLoop(Session& session);

// The fatal error of a data file that the codecs cannot decode, at start-up or in a lookup:
// one message for every fault they find.
FatalError UndecodableDataFile();

// The whole program: start-up, then the query loop, with the reports of fatal errors and
// breaks. `arguments` are the program's arguments; returns the exit status.
int RunProgram(qm::Console& console, FileSystem& files, const std::string& qslmap,
               const std::string& arguments);

// The program's arguments as one command line, joined with single blanks.
std::string JoinArguments(int argc, const char* const* argv);

}  // namespace qm

#endif  // QM170_MAIN_SESSION_H_
