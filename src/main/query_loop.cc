/*
 * Answers queries one after another until the quit word or the end of a one-shot run. Each pass
 * takes pending follow-ups first, then the command tail or the prompt, searches for that key and
 * shows its routes and any text file they lead to. FollowMode carries over between passes, so the
 * order of steps matters.
 */
#include "base/text.h"
#include "main/index_key_completer.h"
#include "main/session.h"
#include "viewer/viewer.h"

namespace qm {
namespace {

// Inputs that are "+" or "-" beyond this count are looked up as they are.
constexpr int BrowseLimit = 30;

// The next query typed at the prompt (or preset); false when the run ends.
bool ReadInteractiveQuery(Session& session) {
  CommandLineState& command = session.Command;
  QueryLoopState& loop = session.Loop;
  std::string input;
  if (!command.PresetQuery.empty()) {
    input = command.PresetQuery;
    command.PresetQuery.clear();
  } else {
    session.Console.Print("DX Station (");
    session.Console.Print(command.QuitHint);
    IndexKeyCompleter completer(session.Files, session.Issue);
    input = session.Console.PromptQuery(" to quit)", completer);
  }
  session.Display.OlderPreambleShown = false;
  session.Display.CurrentGapShown = false;
  bool browse = input == "+" || input == "-";
  // The count rises before the second test, so with the limit at 30 the first 29 steps browse and
  // the 30th is looked up as typed.
  if (browse && loop.BrowseCount < BrowseLimit) ++loop.BrowseCount;
  if (browse && loop.BrowseCount < BrowseLimit) {
    loop.QueryText = loop.BrowseQuery;
    session.Lookup.Browse(input == "+" ? BrowseDirection::kForward : BrowseDirection::kBackward,
                          loop.BrowseAnchor, loop.QueryText);
  } else {
    loop.QueryText = UpperCase(input);
  }
  // Tested before an empty query becomes ".": with an empty QuitWord a bare Enter quits, but after
  // /Q it looks up ".".
  if (loop.QueryText == command.QuitWord) return false;
  if (loop.QueryText.empty()) loop.QueryText = ".";
  return true;
}

}  // namespace

void RunQueryLoop(Session& session) {
  QueryLoopState& loop = session.Loop;
  const std::string& tail = session.Command.CommandTail;
  for (;;) {
    session.Console.PrintLine();
    // FollowMode still describes the previous pass here, so following references leaves the anchor
    // and its query unchanged.
    if (!loop.FollowMode) {
      loop.BrowseAnchor = session.Lookup.cursor().CurrentRecord;
      loop.BrowseQuery = loop.QueryText;
    }
    if (std::optional<std::string> reference = session.Display.FollowUps.Pop()) {
      loop.QueryText = std::move(*reference);
      loop.FollowMode = true;
    } else {
      loop.FollowMode = false;
      if (!tail.empty()) {
        // Reached only when no follow-ups are left, so the references of the one-shot query are
        // still shown before the run ends.
        if (loop.OneShotDone > 0) return;
        ++loop.OneShotDone;
        loop.QueryText = tail.substr(0, tail.find(' '));
      } else {
        // Each typed query reads the file as it is then, and none holds it open at the prompt.
        session.DataFile.EndQuery();
        if (!ReadInteractiveQuery(session)) return;
      }
      if (loop.QueryText.starts_with('?')) loop.QueryText = "HELP";
      if (tail.empty()) session.Console.ClearScreen();
      session.Display.FollowUps.ForgetLookedUp();
    }
    bool found = session.Lookup.Search(loop.QueryText);
    RouteDisplay display(session.Console, session.Issue, session.Display);
    std::optional<std::string> text_file =
        display.ShowRoutes(session.Lookup, found, loop.FollowMode);
    if (text_file) {
      TextFileViewer viewer(session.Console, session.Files, session.QslMap, tail.empty());
      viewer.ViewTextFile(*text_file);
    }
  }
}

}  // namespace qm
