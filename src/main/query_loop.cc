#include "base/text.h"
#include "lookup/browse.h"
#include "lookup/key_search.h"
#include "lookup/search.h"
#include "main/session.h"

namespace qm {
namespace {

// Inputs that are "+" or "-" beyond this count are looked up as they are.
constexpr int BrowseLimit = 30;

// The next query typed at the prompt (or preset); false when the run ends.
bool ReadInteractiveQuery(Session& session) {
  CommandLineState& command = session.command;
  QueryLoopState& loop = session.loop;
  std::string input;
  if (!command.PresetQuery.empty()) {
    input = command.PresetQuery;
    command.PresetQuery.clear();
  } else {
    session.console.Print("DX Station (");
    session.console.Print(command.QuitHint);
    IndexKeyCompleter completer(session.data());
    input = session.console.PromptQuery(" to quit)", completer);
  }
  session.display.OlderPreambleShown = false;
  session.display.CurrentGapShown = false;
  bool browse = input == "+" || input == "-";
  if (browse && loop.BrowseCount < BrowseLimit) ++loop.BrowseCount;
  if (browse && loop.BrowseCount < BrowseLimit) {
    loop.QueryText = loop.BrowseQuery;
    BrowseStep(session.data(),
               input == "+" ? BrowseDirection::kForward : BrowseDirection::kBackward,
               loop.BrowseAnchor, loop.QueryText, session.lookup);
  } else {
    loop.QueryText = UpperCase(input);
  }
  if (loop.QueryText == command.QuitWord) return false;
  // A character, not a literal: for that GCC 12 at -O3 falsely warns of an overlapping copy.
  if (loop.QueryText.empty()) loop.QueryText = '.';
  return true;
}

}  // namespace

void RunQueryLoop(Session& session) {
  QueryLoopState& loop = session.loop;
  const std::string& tail = session.command.CommandTail;
  for (;;) {
    session.console.PrintLine();
    if (!loop.FollowMode) {
      loop.BrowseAnchor = session.lookup.CurrentRecord;
      loop.BrowseQuery = loop.QueryText;
    }
    if (!session.display.FollowUps.empty()) {
      loop.QueryText = session.display.FollowUps.Pop();
      loop.FollowMode = true;
    } else {
      loop.FollowMode = false;
      if (!tail.empty()) {
        if (loop.OneShotDone > 0) return;
        ++loop.OneShotDone;
        loop.QueryText = tail.substr(0, tail.find(' '));
      } else if (!ReadInteractiveQuery(session)) {
        return;
      }
      if (loop.QueryText.starts_with('?')) loop.QueryText = "HELP";
      if (tail.empty()) session.console.ClearScreen();
      session.display.FollowUps.ForgetLookedUp();
    }
    RouteData data = session.data();
    SearchIndex(data, loop.QueryText, session.lookup);
    TextFileViewer viewer(session.console, session.files, session.qslmap, tail.empty());
    ShowRoutes(data, session.console, viewer, loop.QueryText, loop.FollowMode, session.lookup,
               session.display);
  }
}

}  // namespace qm
