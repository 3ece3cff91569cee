/*
 * Turns the index entries found for a query into console lines, and keeps the references those
 * routes name for later lookups. ShowRoutes starts from the entry the search left in LookupState,
 * shows it, and steps forward record by record while the key stays the same. DisplayState carries
 * the once-only headings, the last shown issue and the pending references from one call to the
 * next. The caller takes the references from the stack and looks them up itself.
 */
#include "lookup/display.h"

#include "base/text.h"
#include "datafile/record_view.h"
#include "lookup/resolve.h"

namespace qm {

void FollowUpStack::PushFollowUp(const std::string& text) {
  size_t blank = text.find(' ');
  // The earlier of the two cuts wins: in "*W2XYZ-o more" the option at 6 comes before the blank at
  // 8, while in "*W2-X -oY" the blank at 5 comes first.
  size_t option = text.find("-o");
  // A "-o" at the very start does not cut (the reference starts with its "*").
  if (option != std::string::npos && option > 0 && (blank == std::string::npos || option < blank)) {
    blank = option;
  }
  std::string reference = blank == std::string::npos ? text : text.substr(0, blank);
  if (looked_up_.count(reference) != 0) return;
  // With nine pending, count_ stays 9 and slot 8, the top, is replaced.
  if (count_ < Capacity) ++count_;
  slots_[count_ - 1] = reference;
}

// Call only while empty() is false, since the top is read at count_ - 1.
std::string FollowUpStack::Pop() {
  std::string reference = slots_[count_ - 1];
  --count_;
  looked_up_.insert(reference);
  return reference;
}

std::string RewriteRoute(std::string route) {
  // A view into route, so it must not be read once route is assigned; the else-if chain keeps to
  // that.
  std::string_view trimmed = TrimTrailingBlanks(route);
  if (trimmed == "H") {
    route = "Home Call";
  } else if (trimmed == "PIRATE") {
    route = "a Pirate named Zorb.  Sorry about that!";
  }
  size_t at = route.find("CB)");
  // Too few characters before "CB)" for the callbook wording: the text stays as it is.
  if (at != std::string::npos && at >= 3) {
    // In "ABCDEFGHICB)XYZ" the match is at 9: positions 0 to 5 stay, position 6 is dropped, "HI"
    // follows the colon, and everything from "CB)" on is replaced.
    route = route.substr(0, at - 3) + ": " + route.substr(at - 2, 2) + " or later CBA";
  }
  return route;
}

namespace {

// A NOT-via route shown without the sentence that says so must still never read as a route:
// this piece goes right before it.
std::string_view NotViaPiece(const IndexEntry& entry) {
  return entry.EntryKind == "@" ? "NOT via " : "";
}

std::string ReadEntryDate(const RouteData& data, const IndexEntry& entry) {
  CallView view(data.files, data.issue.DataFilePath);
  auto cell = view.Read(CallCellBase + entry.EntryIssue);
  return std::string(cell.begin(), cell.end());
}

void PrintNormalForm(const RouteData& data, Console& console, const LookupState& state,
                     DisplayState& display, const std::string& date, const std::string& call,
                     const std::string& route) {
  const IndexEntry& entry = state.CurrentEntry;
  const HeaderStrings& h = data.issue.Header;
  // A continuation from another issue than the entry shown before it gets the full heading again,
  // because its issue and date differ.
  if (entry.EntryIssueText != display.LastShownIssue) display.IsContinuation = false;
  std::string_view route_shown = TrimTrailingBlanks(route);
  if (display.IsContinuation) {
    // A continuation keeps its trailing blanks and gets no period, unlike the two headed forms.
    console.PrintLine({NotViaPiece(entry), route});
  } else if (entry.EntryIssueText == data.issue.IssueNumber) {
    console.PrintLine();
    console.PrintLine({h[1], ", ", h[3], ", ", h[6], " ", entry.EntryIssueText, ", ", date, ","});
    console.PrintLine(h[7]);
    if (!display.CurrentGapShown) {
      console.PrintLine();
      display.CurrentGapShown = true;
    }
    console.PrintLine(
        {call, entry.EntryKind == "@" ? " is NOT via " : " is via ", route_shown, "."});
  } else {
    if (!display.OlderPreambleShown) {
      console.PrintLine(h[8]);
      console.PrintLine(h[9]);
      console.PrintLine(h[10]);
      display.OlderPreambleShown = true;
    }
    console.PrintLine();
    console.PrintLine(h[11]);
    console.PrintLine(
        {h[12], " ", entry.EntryIssueText, ", ", date, ", ", h[13], " ", call, " ", h[14]});
    console.PrintLine({NotViaPiece(entry), route_shown, "."});
  }
  display.LastShownIssue = entry.EntryIssueText;
}

}  // namespace

void ShowRoutes(const RouteData& data, Console& console, TextFileViewer& viewer,
                const std::string& query, bool follow_mode, LookupState& state,
                DisplayState& display) {
  display.IsContinuation = false;
  if (state.NotFound) {
    if (!follow_mode) console.PrintLine({"A route for ", query, " was not found."});
    return;
  }
  // The search has already read the first entry, so each pass shows before it steps; the first
  // entry with another key ends the loop.
  while (query == state.CurrentEntry.EntryKey) {
    std::string date = ReadEntryDate(data, state.CurrentEntry);
    ResolveRoute(data, state);
    if (state.CurrentEntry.EntryKind == "?") {
      viewer.ViewTextFile(state.RouteText);
      // A text file ends the answer: further entries of the key are not shown and no reference is
      // pushed.
      return;
    }
    state.RouteText = RewriteRoute(state.RouteText);
    const std::string& key = state.CurrentEntry.EntryKey;
    // Follow-up keys start with "*", which is not shown: "*W8F" prints as "W8F". The empty check
    // keeps substr within range.
    std::string call = follow_mode ? key.substr(key.empty() ? 0 : 1) : key;
    std::string route = state.RouteText;
    // Only the printed copy loses its "*"; RouteText keeps it for the reference search below.
    if (!route.empty() && route.front() == '*') route.erase(0, 1);
    if (follow_mode) {
      console.PrintLine({call, ": ", NotViaPiece(state.CurrentEntry), route});
    } else {
      PrintNormalForm(data, console, state, display, date, call, route);
    }
    size_t star = state.RouteText.find('*');
    if (star != std::string::npos) display.FollowUps.PushFollowUp(state.RouteText.substr(star));
    // No step is made from the last record, nor from the first: a key found in the first index
    // record shows that entry alone.
    if (state.CurrentRecord >= LastIndexRecord || state.CurrentRecord <= FirstIndexRecord) return;
    IndexView view(data.files, data.issue.DataFilePath);
    ++state.CurrentRecord;
    state.CurrentEntry = DecodeIndexRecord(view.Read(state.CurrentRecord), data.issue.Bias);
    display.IsContinuation = false;
    std::string& next_key = state.CurrentEntry.EntryKey;
    // Without its ":" a continuation such as "B1:" equals the query "B1", so the loop goes on.
    if (!next_key.empty() && next_key.back() == ':') {
      next_key.pop_back();
      display.IsContinuation = true;
    }
  }
}

}  // namespace qm
