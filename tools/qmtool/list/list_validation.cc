/*
 * Checks a parsed route list against what the data file and qm170's lookup can hold, gathering
 * faults by line so that one run can tell many. CheckHeader has to come first: it fills header_,
 * whose Bias and CurrentIssue the later checks read. Some checks work on routes grouped by key,
 * others on the index entries made from them. ThrowIfFailed turns the gathered faults into one
 * ListError. ListHeaderFaults stands outside the class, so that ReadListHeader can judge a header
 * kept in its own file by the same rules.
 */
#include "list/list_validation.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "base/numbers.h"
#include "base/text.h"
#include "common/plural.h"
#include "datafile/codec_error.h"
#include "datafile/header.h"
#include "datafile/layout.h"
#include "list/list_padding.h"
#include "list/text_files.h"
#include "lookup/lookup_state.h"
#include "lookup/rewrite.h"

namespace qm::tool {
namespace {

// Gives two digits, high half first: 233 splits into 14 and 9 and reads "E9".
std::string HexDigits(uint8_t code) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  digits += kHex[code >> 4];
  digits += kHex[code & 15];
  return digits;
}

std::string DescribeCode(char c) {
  // A plain char may be signed, and the byte E9 would then read as -23 instead of 233.
  auto code = static_cast<uint8_t>(c);
  // A code a list can only give as \xHH is shown the way the list writes it.
  std::string shown = code >= 32 && code < 127 ? std::string(1, c) : "\\x" + HexDigits(code);
  return "\"" + shown + "\" (code " + std::to_string(code) + ")";
}

// A text-file route would read "via" here; CheckReferences skips those before it asks.
std::string KindWordOf(ListedRouteKind kind) {
  return kind == ListedRouteKind::kNotVia ? "not" : "via";
}

// The rounding comparison refuses fractions: 30.5 rounds to 30, which is not 30.5.
bool IsBuildBias(double bias) {
  return bias == RoundHalfEven(bias) && bias >= LowestBuildBias && bias <= HighestBuildBias;
}

}  // namespace

// A character is stored as its code less the bias, in six bits, so the result must lie from 0 to
// 63. With bias 32 that allows codes 32 to 95: "A" gives 33, while "a" gives 65 and is refused. An
// empty text passes.
bool InAlphabet(std::string_view text, int bias) {
  for (char c : text) {
    int value = static_cast<uint8_t>(c) - bias;
    if (value < 0 || value > 63) return false;
  }
  return true;
}

// An empty text fits, so a caller that needs at least one character must test for that itself.
bool FitsCallCell(std::string_view text, int bias) {
  return text.size() <= CallCellLength && InAlphabet(text, bias);
}

// Faults point at the line of the header string they concern. The encoder runs only on strings
// that passed the checks before it, so its error can be told as one of length.
ListFaults ListHeaderFaults(const RouteList& list) {
  ListFaults faults;
  auto fault = [&faults](int line, std::string message) { faults.Add(line, std::move(message)); };
  const HeaderStrings& header = list.Header;
  for (int e = 1; e <= HeaderStringCount; ++e) {
    for (char c : header[e]) {
      if (c == '\0' || static_cast<uint8_t>(c) > 127) {
        fault(list.HeaderLines[e], "header " + std::to_string(e) + " holds " + DescribeCode(c) +
                                       "; header strings take codes 1 to 127: remove it");
        // One fault for a string is enough; its later characters are not looked at.
        break;
      }
    }
    if (header[e].find("  ") != std::string::npos) {
      fault(list.HeaderLines[e],
            "header " + std::to_string(e) +
                " holds two blanks in a row, which the file shrinks to one: write one blank");
    }
  }
  const std::string served = std::to_string(ServedIssue);
  // Compared as text, so a number written with a leading zero is refused too. The check copy is
  // looked at only when header 2 itself is right, which keeps one wrong issue from giving two
  // faults.
  if (header[HeaderIssueNumber] != served) {
    fault(list.HeaderLines[HeaderIssueNumber],
          "header 2, the issue, is " + Quoted(header[HeaderIssueNumber]) +
              ", but qm170 reads only issue " + served + ": write header 2 = " + served);
  } else if (header[HeaderIssueCheck] != header[HeaderIssueNumber]) {
    fault(list.HeaderLines[HeaderIssueCheck], "header 17, the check copy of header 2, is " +
                                                  Quoted(header[HeaderIssueCheck]) +
                                                  ", and qm170 refuses a file whose copy "
                                                  "differs: write header 17 = " +
                                                  served + " or leave the line out");
  }
  if (!IsBuildBias(NumericValue(header[HeaderCharBias]))) {
    fault(list.HeaderLines[HeaderCharBias],
          "header 15, the CharBias, must be a whole number from " +
              std::to_string(LowestBuildBias) + " to " + std::to_string(HighestBuildBias) +
              " (the blank, digits, letters and markers must lie in the six-bit alphabet), "
              "not " +
              Quoted(header[HeaderCharBias]) + ": write header 15 = 32");
  }
  // What is left for the encoder to find is the length of the whole.
  if (!faults.Empty()) return faults;
  try {
    EncodeHeaderBlocks(header);
  } catch (const CodecError& error) {
    fault(0, std::string(error.what()) + ": shorten the header strings");
  }
  return faults;
}

// Fills header_ for the later checks and returns it. Header faults are gathered and the checks can
// go on, except with an unusable CharBias, which throws at once.
HeaderFacts ListValidation::CheckHeader() {
  const HeaderStrings& header = list_.Header;
  faults_.Add(ListHeaderFaults(list_));
  const std::string served = std::to_string(ServedIssue);
  // Becomes 0 when header 2 names no issue. HasCurrentIssue is then false, which keeps
  // CheckIssueDated from asking for a date of issue 0 for routes that give no issue of their own.
  header_.CurrentIssue = CurrentIssueOf(header).value_or(0);
  // The dates of a refused issue would only repeat the fault.
  header_.HasCurrentIssue = header[HeaderIssueNumber] == served;
  double bias = NumericValue(header[HeaderCharBias]);
  // Keys and route texts can only be judged in the file's alphabet.
  if (!IsBuildBias(bias)) ThrowIfFailed();
  // ListHeaderFaults has added a fault for a bias that fails this same test, so the call above
  // does throw, and the cast sees only a whole number from 27 to 32.
  header_.Bias = static_cast<int>(bias);
  if (header_.HasCurrentIssue && !list_.Dates.contains(header_.CurrentIssue)) {
    Fault(list_.HeaderLines[HeaderIssueNumber], "the current issue " + header[HeaderIssueNumber] +
                                                    " has no date line: add one such as date " +
                                                    header[HeaderIssueNumber] + " = 15 DEC 26");
  }
  return header_;
}

// Expects no empty group, since the first route of each gives the key and the line for its faults.
void ListValidation::CheckKeys(const KeyGroups& groups) {
  for (const std::vector<const ListedRoute*>& routes : groups) {
    const std::string& key = routes.front()->Key;
    CheckKey(key, *routes.front());
    auto file_route = std::find_if(routes.begin(), routes.end(), [](const ListedRoute* route) {
      return route->Kind == ListedRouteKind::kTextFile;
    });
    if (file_route != routes.end() && routes.size() > 1) {
      Fault(routes[routes.front() == *file_route ? 1 : 0]->Line,
            key + " has a text-file route (line " + std::to_string((*file_route)->Line) +
                "), which must be its only route, since display stops at the text file: move "
                "the other routes to a key of their own");
    }
  }
  if (groups.empty()) Fault(0, "the list holds no routes: add lines such as K1ABC via W2XYZ");
}

// Stops at the first fault of a key, so the order of the tests decides which advice is given. The
// test for an empty key must stay first, because front() and back() below need a character.
void ListValidation::CheckKey(const std::string& key, const ListedRoute& route) {
  if (key.empty()) return Fault(route.Line, "a key may not be empty: write the callsign");
  std::string upper = UpperCase(key);
  // Comes before the alphabet test, which would also refuse "k1abc" at bias 32 but could not
  // propose K1ABC. If upper-casing does not bring the key into the alphabet, the loop below names
  // the character that is outside.
  if (upper != key && InAlphabet(upper, header_.Bias)) {
    return Fault(route.Line, "key " + Quoted(key) +
                                 " holds lower-case letters, which no query matches (qm170 "
                                 "upper-cases what is typed): keys are upper case: write " +
                                 upper);
  }
  for (char c : key) {
    if (!InAlphabet(std::string_view(&c, 1), header_.Bias)) {
      return Fault(route.Line,
                   "key " + Quoted(key) + " holds " + DescribeCode(c) +
                       ", outside the six-bit alphabet (codes " + std::to_string(header_.Bias) +
                       " to " + std::to_string(header_.Bias + 63) + "): leave it out of the key");
    }
    if (RouteKindMarkers.find(c) != std::string_view::npos) {
      return Fault(route.Line, "key " + Quoted(key) + " holds the route marker \"" +
                                   std::string(1, c) +
                                   "\", which would end the key: leave it out of the key");
    }
  }
  if (key.back() == ':') {
    return Fault(route.Line, "key " + Quoted(key) +
                                 " ends in \":\", which marks continuation entries: write " +
                                 key.substr(0, key.size() - 1) +
                                 "; its further routes become continuation entries by themselves");
  }
  // One character decides here, while the end key below is compared whole, so a key that shares
  // only a part of the end key passes.
  if (key.front() == ListStartKey(header_.Bias).front()) {
    return Fault(route.Line, "key " + Quoted(key) + " begins with " + DescribeCode(key.front()) +
                                 ", where the start entries of the index sort: remove it");
  }
  if (key.starts_with(ListEndKey(header_.Bias))) {
    return Fault(route.Line, "key " + Quoted(key) + " begins with " + ListEndKey(header_.Bias) +
                                 ", where the end entry of the index sorts: rename the key");
  }
}

// A route that repeats an earlier one of its key would show twice.
void ListValidation::CheckDuplicates(const std::vector<const ListedRoute*>& group) {
  // Maps issue, kind and text to the line where they first stood. A route without an issue counts
  // under the current one, so with issue 170 current, "K1ABC via W2XYZ" and "K1ABC issue 170 via
  // W2XYZ" are the same route.
  std::map<std::tuple<int, ListedRouteKind, std::string>, int> seen;
  for (const ListedRoute* route : group) {
    std::string text(TrimTrailingBlanks(route->Text));
    // emplace leaves an entry that is already there as it was, so a third copy also names the
    // first line and not the second.
    auto [first, added] = seen.emplace(
        std::tuple(route->Issue.value_or(header_.CurrentIssue), route->Kind, text), route->Line);
    if (!added) {
      Fault(route->Line, "this route of " + route->Key + " repeats line " +
                             std::to_string(first->second) +
                             ", and qm170 would show it twice: remove one of the two lines");
    }
  }
}

// Expects the groups sorted by key. The second and further routes of a key are stored under the
// key with ":" added and must follow its first entry directly, so no other key may sort in
// between. A key with a single route has no such entries and is passed over.
void ListValidation::CheckAdjacency(const KeyGroups& groups) {
  for (size_t i = 0; i < groups.size(); ++i) {
    const std::string& key = groups[i].front()->Key;
    if (groups[i].size() < 2) continue;
    // "K1ABC/P" falls between "K1ABC" and "K1ABC:", since "/" is code 47 and ":" is 58, while
    // "K1ABCD" sorts after both. A key in that range begins with the shorter key and is longer, so
    // the substr below has a character to show.
    for (size_t j = i + 1; j < groups.size() && groups[j].front()->Key < key + ":"; ++j) {
      const std::string& other = groups[j].front()->Key;
      Fault(groups[j].front()->Line, other + " sorts between " + key + " and " + key + ": (\"" +
                                         other.substr(key.size(), 1) +
                                         "\" comes before \":\"), so the continuation "
                                         "entries of " +
                                         key + " (second route on line " +
                                         std::to_string(groups[i][1]->Line) +
                                         ") cannot follow it directly; give " + key +
                                         " a single route or rename one of the keys");
    }
  }
}

// qm170 looks up the "*CALL" a route names and, when the list lacks that key, shows CALL as
// if it were a manager's call, one nobody holds a route for.
void ListValidation::CheckReferences(const KeyGroups& groups) {
  // The keys are gathered before any route is looked at, so a route may name a key that comes
  // later in the list.
  std::set<std::string> keys;
  for (const auto& group : groups) keys.insert(group.front()->Key);
  for (const auto& group : groups) {
    for (const ListedRoute* route : group) {
      if (route->Kind == ListedRouteKind::kTextFile) continue;
      // The reference is looked for in the rewritten text, so it can differ from a plain search
      // for "*" in the line as written.
      std::optional<std::string> reference =
          FollowUpReference(RewriteRoute(std::string(TrimTrailingBlanks(route->Text))).Text);
      if (!reference || keys.contains(*reference)) continue;
      std::string text(TrimTrailingBlanks(route->Text));
      std::string unstarred = text;
      // The proposed line is made from the text as the list has it, not the rewritten one: "*W3ABC
      // or direct" becomes "W3ABC or direct".
      unstarred.erase(unstarred.find('*'), 1);
      Fault(route->Line, "the route names the reference " + *reference +
                             ", which is no key of the list, so qm170 would show " +
                             reference->substr(1) +
                             " as a call that manages the station: add the key (" + *reference +
                             " via ROUTE), or drop the \"*\" (" + route->Key + " " +
                             KindWordOf(route->Kind) + " " + unstarred + ")");
    }
  }
}

void ListValidation::CheckIssueDated(const ListedRoute& route, int issue) {
  // A route without an issue of its own is passed over while header 2 is refused. The insert
  // stands last, so that an issue is remembered only when it is told, and further routes of the
  // same undated issue add no fault.
  if ((route.Issue || header_.HasCurrentIssue) && !list_.Dates.contains(issue) &&
      undated_issues_.insert(issue).second) {
    Fault(route.Line, "issue " + std::to_string(issue) +
                          " has no date line: add one such as date " + std::to_string(issue) +
                          " = 15 JAN 26");
  }
}

// Returns false only for a route text with a code above 127; the other faults are recorded and
// still give true.
bool ListValidation::CheckPlacement(const ListedRoute& route, const IndexEntry& entry) {
  std::string text(TrimTrailingBlanks(route.Text));
  if (route.Kind != ListedRouteKind::kVia) {
    bool file = route.Kind == ListedRouteKind::kTextFile;
    std::string upper = UpperCase(text);
    std::string what = std::string(file ? "the file name " : "the NOT-via route ") + Quoted(text);
    // This branch is for texts that upper-casing alone would make fit, such as "w9bad" at bias 32.
    // A text that is also too long fails the last test and gets the length fault below.
    if (!FitsCallCell(text, header_.Bias) && upper != text && FitsCallCell(upper, header_.Bias)) {
      Fault(route.Line, what + " holds lower-case letters, which a call cell cannot hold: " +
                            (file ? "file names are upper case (qm170 finds the file whatever "
                                    "its case): write "
                                  : "calls are upper case: write ") +
                            upper);
    } else if (!FitsCallCell(text, header_.Bias)) {
      Fault(route.Line, what +
                            " must fit a call cell: at most 12 characters of the six-bit "
                            "alphabet: shorten it" +
                            (file ? "" : ", or write it as a via route"));
    } else if (std::optional<std::string> problem =
                   file ? TextFileNameProblem({route.Key, text}) : std::nullopt) {
      // The rules for file names are tried only on a name that already fits the cell, so a name
      // gets one fault at most here.
      Fault(route.Line, *problem);
    }
  } else {
    for (char c : text) {
      if (static_cast<uint8_t>(c) > 127) {
        Fault(route.Line, "the route text holds " + DescribeCode(c) +
                              "; route texts are 7-bit: write it with codes 0 to 127 (\\x00 to "
                              "\\x7F), in ASCII letters");
        return false;
      }
    }
    // The length is taken from the entry, after blank runs shrink, and not from the line as
    // written, so a longer line that shrinks to 64 characters passes.
    if (entry.Marker == '>' && entry.Text.size() > TextBlockLength) {
      Fault(route.Line, "the route text has " + std::to_string(entry.Text.size()) +
                            " characters after blank runs shrink; a text block holds 64: shorten "
                            "it, or split it into a second route of the key");
    }
  }
  // Outside the branches above, so the key limit also holds for file names and NOT-via routes.
  // With marker "=" the text lies inside the entry and this limit does not apply.
  if (entry.Marker != '=' && entry.Key.size() > kLongestReferencedKey) {
    Fault(route.Line, "key " + entry.Key + " has " + std::to_string(entry.Key.size()) +
                          " characters; a route kept outside the entry allows " +
                          std::to_string(kLongestReferencedKey) +
                          ": shorten the key, or the route to fit inside the entry");
  }
  return true;
}

void ListValidation::CheckTextBlockNumber(const IndexEntry& entry) {
  // Tests for equality and not for greater, so block numbers further past the end add no faults of
  // their own.
  if (entry.BlockRef == MaxTextBlock + 1) {
    Fault(entry.Source->Line, "this route needs text block " + std::to_string(entry.BlockRef) +
                                  "; the file holds 1626: shorten long route texts so that "
                                  "they fit a call cell, or share equal ones");
  }
}

void ListValidation::CheckCallCellNumber(const IndexEntry& entry) {
  // As with text blocks, only the first number past the end is told: 32768 is a fault here, 32769
  // adds none.
  if (entry.BlockRef == MaxBlockRef + 1) {
    Fault(entry.Source->Line, "this route needs call cell " + std::to_string(entry.BlockRef) +
                                  "; a BlockRef reaches 32767: give more routes the same "
                                  "text, or shorten them to fit inside the entry");
  }
}

// Expects the entries in index order, since the first and last of them are judged by the record
// they would stand on.
void ListValidation::CheckIndexRoom(const KeyGroups& groups, const std::vector<IndexEntry>& entries,
                                    size_t count) {
  if (count > static_cast<size_t>(IndexRecordCount)) {
    // Entries count from 0, so the one at IndexRecordCount is the first without a record.
    Fault(entries[IndexRecordCount].Source->Line,
          "the list makes " + std::to_string(count) + " index records, the file holds " +
              std::to_string(IndexRecordCount) +
              "; this is the first route that does not fit: remove " +
              Counted(count - IndexRecordCount, "route", "routes"));
    // Without this return the room below would be negative.
    return;
  }
  // The records left over for padding. At 0 the list fills the whole index and its own first entry
  // takes the first record, where the start entry would otherwise stand.
  RecordNumber room = IndexRecordCount - static_cast<RecordNumber>(count);
  // The end entry and its continuation take two records and the start entry one, so 3 are needed
  // before the list's last entry is kept off the last record.
  bool has_end = room >= 3;
  if (room == 0 && groups.front().size() > 1) {
    Fault(groups.front()[1]->Line, groups.front().front()->Key +
                                       " stands on the first index record, after which "
                                       "display stops, so its further routes would never show: "
                                       "remove one route from the list to make room");
  }
  if (room == 0 && entries.front().Marker == '?') {
    Fault(entries.front().Source->Line,
          "a text-file entry on the first index record would never let a backward browse end: "
          "remove one route from the list to make room");
  }
  if (!has_end && !entries.empty() && entries.back().Marker == '?') {
    // The advice counts the records still lacking: with 2 left over, removing 1 route makes room;
    // with none left over, it takes 3.
    Fault(entries.back().Source->Line,
          "a text-file entry on the last index record would never let a forward browse end: "
          "remove " +
              Counted(3 - room, "route", "routes") + " from the list to make room");
  }
}

// Does nothing while no fault is recorded, so it can be called between checks as well as at the
// end. The error carries the faults gathered so far together with the list's file name.
void ListValidation::ThrowIfFailed() const {
  if (!faults_.Empty()) throw ListError(list_.FileName, faults_);
}

}  // namespace qm::tool
