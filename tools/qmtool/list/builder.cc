/*
 * Turns a route list into the bytes of a data file. The header is judged first, because its
 * CharBias and issue govern how keys, texts and dates are checked. Routes are then grouped by key
 * in index order, each becomes an entry, texts kept outside their entry get block or cell numbers,
 * and the index is laid out and written. Faults gather in one list and are thrown together, so a
 * single run can report many. The functions at the end give the start and end entries, which
 * readers can use to recognize them.
 */
#include "list/builder.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "base/numbers.h"
#include "base/text.h"
#include "datafile/codec_error.h"
#include "datafile/six_bit.h"
#include "datafile/text_block.h"
#include "datafile/writer.h"
#include "lookup/lookup_state.h"
#include "lookup/rewrite.h"

namespace qm::tool {
namespace {

// Cells 0 to 255 are the DateCells of every issue a byte can name, so call cells start above.
constexpr int kFirstCallCell = 256;
// A marker and the three BlockRef digits follow the key of a route kept outside the entry.
constexpr size_t kLongestReferencedKey = IndexTextLength - 4;
constexpr std::string_view kStartText = "START OF LIST";
constexpr std::string_view kEndText = "END OF LIST";

// A text longer than `length` would be cut, so callers must have checked its size.
std::string Padded(std::string text, size_t length) {
  text.resize(length, ' ');
  return text;
}

char LowestCharacter(int bias) { return static_cast<char>(bias); }
// Four times the highest character of the alphabet: at bias 32 that is code 95, so the key is
// "____" and sorts behind the list's keys.
std::string EndKey(int bias) { return std::string(4, static_cast<char>(bias + 63)); }

// The cast to uint8_t keeps codes above 127 from turning negative. At bias 32 the alphabet is
// codes 32 to 95: "Z" (90) gives 58 and fits, "a" (97) gives 65 and does not.
bool InAlphabet(std::string_view text, int bias) {
  for (char c : text) {
    int value = static_cast<uint8_t>(c) - bias;
    if (value < 0 || value > 63) return false;
  }
  return true;
}

std::string HexDigits(uint8_t code) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  digits += kHex[code >> 4];
  digits += kHex[code & 15];
  return digits;
}

std::string DescribeCode(char c) {
  auto code = static_cast<uint8_t>(c);
  // Appended piece by piece: GCC 12's false -Wrestrict warning (CMakeLists.txt).
  // A code a list can only give as \xHH is shown the way the list writes it.
  std::string shown;
  shown += '"';
  shown += code >= 32 && code < 127 ? std::string(1, c) : "\\x" + HexDigits(code);
  shown += "\" ";
  return shown + "(code " + std::to_string(code) + ")";
}

// One index record to be written.
struct Entry {
  std::string Key;                      // as stored: continuation entries end in ":"
  // Points into the list being built; its line number is where faults of this entry are reported.
  const ListedRoute* Source = nullptr;  // the route it shows
  int Issue = 0;
  // "=" keeps the text in the entry, ">" refers to a text block and "<" to a call cell; "@" (NOT
  // via) and "?" (text file) refer to call cells too.
  char Marker = '=';
  std::string Text;  // the "=" text, or the text of the block or cell
  // Stays 0 for "="; otherwise a text block number from 1 or a call cell number from 256, set by
  // AssignBlocksAndCells.
  int BlockRef = 0;
};

// Builds one file from one list. The members fill up during Build and are not reset, so each build
// needs a Builder of its own.
class Builder {
 public:
  // Keeps a reference, so the list must outlive the Builder; entries and groups point into its
  // routes as well.
  explicit Builder(const RouteList& list) : list_(list) {}

  // The order of the steps matters: ReadHeader sets the bias and current issue that the later
  // checks use, and the blocks and cells must be numbered before Lay encodes references to them.
  std::vector<uint8_t> Build(BuildCounts* counts) {
    // Faults already found in the list come first and are enough to stop the build, even if
    // nothing is wrong from here on.
    errors_ = list_.Faults;
    ReadHeader();
    std::vector<std::vector<const ListedRoute*>> groups = SortedGroups();
    FindAdjacencyConflicts(groups);
    FindDanglingReferences(groups);
    std::vector<Entry> entries;
    for (const auto& group : groups) {
      FindDuplicates(group);
      for (size_t k = 0; k < group.size(); ++k) {
        // The first route is stored under the key itself, the others under the key with a colon:
        // three routes of K1ABC give "K1ABC", "K1ABC:" and "K1ABC:".
        entries.push_back(Place(group[k]->Key + (k == 0 ? "" : ":"), *group[k]));
      }
    }
    AssignBlocksAndCells(entries);
    std::vector<IndexRecordBytes> index = Lay(groups, entries);
    // With faults, Lay returns an empty index, so this must throw before the counts are filled in
    // or anything is written.
    Flush();
    if (counts != nullptr) {
      *counts = {static_cast<int>(groups.size()), static_cast<int>(entries.size()),
                 static_cast<int>(block_texts_.size()), static_cast<int>(cell_texts_.size())};
    }
    return Write(index);
  }

 private:
  void Error(int line, const std::string& message) { errors_.push_back({line, message}); }
  // Throws a ListError with all faults gathered so far; does nothing when there are none.
  void Flush() {
    if (!errors_.empty()) throw ListError(list_.FileName, errors_);
  }

  void ReadHeader() {
    const HeaderStrings& header = list_.Header;
    for (int e = 1; e <= HeaderStringCount; ++e) {
      for (char c : header[e]) {
        // A NUL ends a header string in the file, so one inside a string would shift the strings
        // after it. The loop stops at the first bad character, which gives one fault per string.
        if (c == '\0' || static_cast<uint8_t>(c) > 127) {
          Error(list_.HeaderLines[e], "header " + std::to_string(e) + " holds " + DescribeCode(c) +
                                          "; header strings take codes 1 to 127: remove it");
          break;
        }
      }
      if (header[e].find("  ") != std::string::npos) {
        Error(list_.HeaderLines[e],
              "header " + std::to_string(e) +
                  " holds two blanks in a row, which the file shrinks to one: write one blank");
      }
    }
    const std::string served = std::to_string(ServedIssue);
    std::optional<int> issue = CurrentIssueOf(header);
    if (header[2] != served) {
      Error(list_.HeaderLines[2], "header 2, the issue, is " + Quoted(header[2]) +
                                      ", but qm170 reads only issue " + served +
                                      ": write header 2 = " + served);
    } else if (header[17] != header[2]) {
      Error(list_.HeaderLines[17], "header 17, the check copy of header 2, is " +
                                       Quoted(header[17]) +
                                       ", and qm170 refuses a file whose copy "
                                       "differs: write header 17 = " +
                                       served + " or leave the line out");
    }
    // 0 only fills the gap when header 2 is no usable number; has_current_issue_ tells whether the
    // issue is the one qm170 reads.
    current_issue_ = issue.value_or(0);
    // The dates of a refused issue would only repeat the fault.
    has_current_issue_ = header[2] == served;
    double bias = NumericValue(header[15]);
    // The rounding test refuses fractions: 32.5 rounds to 32 and differs. The cast to int below
    // therefore loses nothing.
    if (bias != RoundHalfEven(bias) || bias < LowestBuildBias || bias > HighestBuildBias) {
      Error(list_.HeaderLines[15],
            "header 15, the CharBias, must be a whole number from " +
                std::to_string(LowestBuildBias) + " to " + std::to_string(HighestBuildBias) +
                " (the blank, digits, letters and markers must lie in the six-bit alphabet), "
                "not " +
                Quoted(header[15]) + ": write header 15 = 32");
      // Keys and route texts can only be judged in the file's alphabet.
      Flush();
    }
    bias_ = static_cast<int>(bias);
    try {
      header_blocks_ = EncodeHeaderBlocks(header);
    } catch (const CodecError& fault) {
      Error(0, std::string(fault.what()) + ": shorten the header strings");
    }
    if (has_current_issue_ && !list_.Dates.contains(current_issue_)) {
      Error(list_.HeaderLines[2], "the current issue " + header[2] +
                                      " has no date line: add one such as date " + header[2] +
                                      " = 15 DEC 26");
    }
  }

  // The routes of each key in the order written, the keys in index order.
  std::vector<std::vector<const ListedRoute*>> SortedGroups() {
    // The map compares keys byte by byte as unsigned codes, the order the index needs. Routes that
    // share a key keep their order from the list.
    std::map<std::string, std::vector<const ListedRoute*>> by_key;
    for (const ListedRoute& route : list_.Routes) by_key[route.Key].push_back(&route);
    std::vector<std::vector<const ListedRoute*>> groups;
    for (auto& [key, routes] : by_key) {
      CheckKey(key, *routes.front());
      auto file_route = std::find_if(routes.begin(), routes.end(), [](const ListedRoute* route) {
        return route->Kind == ListedRouteKind::kTextFile;
      });
      if (file_route != routes.end() && routes.size() > 1) {
        // The fault goes on a route other than the text file: the second one if the text file
        // comes first, otherwise the first. The text file's own line stands in the message.
        Error(routes[routes.front() == *file_route ? 1 : 0]->Line,
              key + " has a text-file route (line " + std::to_string((*file_route)->Line) +
                  "), which must be its only route, since display stops at the text file: move "
                  "the other routes to a key of their own");
      }
      groups.push_back(std::move(routes));
    }
    if (groups.empty()) Error(0, "the list holds no routes: add lines such as K1ABC via W2XYZ");
    return groups;
  }

  // Reports the first fault of a key and returns. The empty key must be ruled out first, since the
  // checks below read its first and last characters.
  void CheckKey(const std::string& key, const ListedRoute& route) {
    if (key.empty()) return Error(route.Line, "a key may not be empty: write the callsign");
    std::string upper = UpperCase(key);
    // Tested before the single characters so that a key wrong only in its case gets a correction
    // to copy. With bias 32, "k1abc" leads to "K1ABC"; if the upper-case form does not fit either,
    // the loop below names the offending character.
    if (upper != key && InAlphabet(upper, bias_)) {
      return Error(route.Line, "key " + Quoted(key) +
                                   " holds lower-case letters, which no query matches (qm170 "
                                   "upper-cases what is typed): keys are upper case: write " +
                                   upper);
    }
    for (char c : key) {
      if (!InAlphabet(std::string_view(&c, 1), bias_)) {
        return Error(route.Line, "key " + Quoted(key) + " holds " + DescribeCode(c) +
                                     ", outside the six-bit alphabet (codes " +
                                     std::to_string(bias_) + " to " + std::to_string(bias_ + 63) +
                                     "): leave it out of the key");
      }
      // Readers find the end of a key by its marker, so "K1=A" would be read as key "K1" with the
      // text "A".
      if (RouteKindMarkers.find(c) != std::string_view::npos) {
        return Error(route.Line, "key " + Quoted(key) + " holds the route marker \"" +
                                     std::string(1, c) +
                                     "\", which would end the key: leave it out of the key");
      }
    }
    if (key.back() == ':') {
      return Error(route.Line,
                   "key " + Quoted(key) +
                       " ends in \":\", which marks continuation entries: write " +
                       key.substr(0, key.size() - 1) +
                       "; its further routes become continuation entries by themselves");
    }
    if (key.front() == LowestCharacter(bias_)) {
      return Error(route.Line, "key " + Quoted(key) + " begins with " + DescribeCode(key.front()) +
                                   ", where the start entries of the index sort: remove it");
    }
    // Just the full run of four characters is refused; at bias 32 a key that starts with "___A"
    // passes.
    if (key.starts_with(EndKey(bias_))) {
      return Error(route.Line, "key " + Quoted(key) + " begins with " + EndKey(bias_) +
                                   ", where the end entry of the index sorts: rename the key");
    }
  }

  // A route that repeats an earlier one of its key would show twice.
  void FindDuplicates(const std::vector<const ListedRoute*>& group) {
    // Maps issue, kind and text to the line where they first appeared. A route without an issue
    // counts as one of the current issue, so it also matches a route that names that issue.
    std::map<std::tuple<int, ListedRouteKind, std::string>, int> seen;
    for (const ListedRoute* route : group) {
      // Trailing blanks are dropped here as in Place, so texts that differ only in them count as
      // equal.
      std::string text(TrimTrailingBlanks(route->Text));
      auto [first, added] = seen.emplace(
          std::tuple(route->Issue.value_or(current_issue_), route->Kind, text), route->Line);
      if (!added) {
        Error(route->Line, "this route of " + route->Key + " repeats line " +
                               std::to_string(first->second) +
                               ", and qm170 would show it twice: remove one of the two lines");
      }
    }
  }

  // A key with continuation entries K: needs every record between K and K: to be its own; a
  // key such as K/P or K0 sorts in there ("/" and the digits come before ":").
  void FindAdjacencyConflicts(const std::vector<std::vector<const ListedRoute*>>& groups) {
    for (size_t i = 0; i < groups.size(); ++i) {
      const std::string& key = groups[i].front()->Key;
      if (groups[i].size() < 2) continue;
      // The groups are sorted, so the search can stop at the first key that is not below "K:". For
      // K1ABC it stops on K1ABC/P, since "/" is 47 and ":" is 58, while K1ABCD ends it.
      for (size_t j = i + 1; j < groups.size() && groups[j].front()->Key < key + ":"; ++j) {
        // A key between "K" and "K:" must start with K and have at least one more character, so
        // the substr below has a character to show.
        const std::string& other = groups[j].front()->Key;
        Error(groups[j].front()->Line, other + " sorts between " + key + " and " + key + ": (\"" +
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
  void FindDanglingReferences(const std::vector<std::vector<const ListedRoute*>>& groups) {
    // Gathered before any route is looked at, because a route may refer to a key that sorts after
    // its own.
    std::set<std::string> keys;
    for (const auto& group : groups) keys.insert(group.front()->Key);
    for (const auto& group : groups) {
      for (const ListedRoute* route : group) {
        if (route->Kind == ListedRouteKind::kTextFile) continue;
        // The reference is searched in the rewritten text, not in the text as listed. It comes
        // back with its leading "*", the form in which such keys stand in the list.
        std::optional<std::string> reference =
            FollowUpReference(RewriteRoute(std::string(TrimTrailingBlanks(route->Text))).Text);
        if (!reference || keys.contains(*reference)) continue;
        std::string text(TrimTrailingBlanks(route->Text));
        std::string unstarred = text;
        unstarred.erase(unstarred.find('*'), 1);
        Error(route->Line, "the route names the reference " + *reference +
                               ", which is no key of the list, so qm170 would show " +
                               reference->substr(1) +
                               " as a call that manages the station: add the key (" + *reference +
                               " via ROUTE), or drop the \"*\" (" + route->Key + " " +
                               KindWordOf(route->Kind) + " " + unstarred + ")");
      }
    }
  }

  static std::string KindWordOf(ListedRouteKind kind) {
    return kind == ListedRouteKind::kNotVia ? "not" : "via";
  }

  // Returns the issue a route is stored with and reports a missing date once per issue. The insert
  // comes last in the condition, so an issue is noted only when it is reported. With a refused
  // header issue, routes without an issue of their own raise no fault here.
  int IssueOf(const ListedRoute& route) {
    int issue = route.Issue.value_or(current_issue_);
    if ((route.Issue || has_current_issue_) && !list_.Dates.contains(issue) &&
        undated_issues_.insert(issue).second) {
      Error(route.Line, "issue " + std::to_string(issue) +
                            " has no date line: add one such as date " + std::to_string(issue) +
                            " = 15 JAN 26");
    }
    return issue;
  }

  // Picks the most compact kind that holds the route: the text inside the entry, a call cell,
  // or a text block.
  Entry Place(const std::string& stored_key, const ListedRoute& route) {
    // Starts as an entry with its text inside; the paths below fill in the text or turn it into a
    // reference. After a fault an entry still comes back, so that later routes are checked too;
    // Lay encodes nothing once there are faults.
    Entry entry{stored_key, &route, IssueOf(route), '=', "", 0};
    std::string text(TrimTrailingBlanks(route.Text));
    auto fits_entry = [&](const std::string& t) {
      // The 1 is the marker between key and text. The stored key includes the colon of a
      // continuation entry, so a further route has one character less for its text.
      return stored_key.size() + 1 + t.size() <= IndexTextLength && InAlphabet(t, bias_);
    };
    auto fits_cell = [&](const std::string& t) {
      return t.size() <= CallCellLength && InAlphabet(t, bias_);
    };
    auto referenced = [&](char marker, const std::string& t) {
      // The key, its marker and three BlockRef digits must fit into the index text, however short
      // the referenced text is.
      if (stored_key.size() > kLongestReferencedKey) {
        Error(route.Line, "key " + stored_key + " has " + std::to_string(stored_key.size()) +
                              " characters; a route kept outside the entry allows " +
                              std::to_string(kLongestReferencedKey) +
                              ": shorten the key, or the route to fit inside the entry");
      }
      entry.Marker = marker;
      entry.Text = t;
      return entry;
    };
    // NOT-via and text-file routes are not tried inside the entry: their markers refer to a call
    // cell, so the text must fit one.
    if (route.Kind != ListedRouteKind::kVia) {
      bool file = route.Kind == ListedRouteKind::kTextFile;
      std::string upper = UpperCase(text);
      std::string what = std::string(file ? "the file name " : "the NOT-via route ") + Quoted(text);
      // Comes before the general test so that a text wrong only in its case is answered with the
      // upper-case form.
      if (!fits_cell(text) && upper != text && fits_cell(upper)) {
        Error(route.Line, what + " holds lower-case letters, which a call cell cannot hold: " +
                              (file ? "file names are upper case (qm170 finds the file whatever "
                                      "its case): write "
                                    : "calls are upper case: write ") +
                              upper);
      } else if (!fits_cell(text)) {
        Error(route.Line, what +
                              " must fit a call cell: at most 12 characters of the six-bit "
                              "alphabet: shorten it" +
                              (file ? "" : ", or write it as a via route"));
      }
      return referenced(route.Kind == ListedRouteKind::kNotVia ? '@' : '?', text);
    }
    for (char c : text) {
      if (static_cast<uint8_t>(c) > 127) {
        Error(route.Line, "the route text holds " + DescribeCode(c) +
                              "; route texts are 7-bit: write it with codes 0 to 127 (\\x00 to "
                              "\\x7F), in ASCII letters");
        return entry;
      }
    }
    // A text block shows its text with blank runs shrunk, so the shrunk text is what it holds.
    for (const std::string& candidate : {text, ShrinkBlankRuns(text)}) {
      // The text as written is tried in the entry and then in a call cell before its shrunk form
      // is tried in either. Runs of blanks therefore survive wherever the unshrunk text fits one
      // of the two.
      if (fits_entry(candidate)) {
        entry.Text = candidate;
        return entry;
      }
      if (fits_cell(candidate)) return referenced('<', candidate);
    }
    std::string shrunk = ShrinkBlankRuns(text);
    // The length counts after shrinking: 70 characters with a run of ten blanks shrink to 61 and
    // still fit a block.
    if (shrunk.size() > TextBlockLength) {
      Error(route.Line, "the route text has " + std::to_string(shrunk.size()) +
                            " characters after blank runs shrink; a text block holds 64: shorten "
                            "it, or split it into a second route of the key");
    }
    return referenced('>', shrunk);
  }

  // Numbers the text blocks and call cells in index order; equal texts share one.
  void AssignBlocksAndCells(std::vector<Entry>& entries) {
    std::map<std::string, int> blocks;
    std::map<std::string, int> cells;
    for (Entry& entry : entries) {
      // These entries carry their text themselves and use up neither a block nor a cell.
      if (entry.Marker == '=') continue;
      if (entry.Marker == '>') {
        // The size is taken before the insertion, so the first text gets 1 and the next different
        // one 2. For a text already present, emplace changes nothing and returns its number.
        auto [it, added] = blocks.emplace(entry.Text, static_cast<int>(blocks.size()) + 1);
        if (added) block_texts_.push_back(entry.Text);
        entry.BlockRef = it->second;
        // Tests for exactly one past the limit, so the fault is reported once, at the first route
        // that finds no block, and not again for each later one.
        if (added && it->second == MaxTextBlock + 1) {
          Error(entry.Source->Line, "this route needs text block " + std::to_string(it->second) +
                                        "; the file holds 1626: shorten long route texts so that "
                                        "they fit a call cell, or share equal ones");
        }
      } else {
        // Call cells are numbered from 256, above the date cells. NOT-via calls, text-file names
        // and short via texts share a cell when they are equal, since the marker in the entry
        // tells them apart.
        auto [it, added] =
            cells.emplace(entry.Text, kFirstCallCell + static_cast<int>(cells.size()));
        if (added) cell_texts_.push_back(entry.Text);
        entry.BlockRef = it->second;
        if (added && it->second == MaxBlockRef + 1) {
          Error(entry.Source->Line, "this route needs call cell " + std::to_string(it->second) +
                                        "; a BlockRef reaches 32767: give more routes the same "
                                        "text, or shorten them to fit inside the entry");
        }
      }
    }
  }

  // Needs an entry without faults: Padded would cut an overlong text, and the characters must lie
  // in the alphabet of bias_.
  IndexRecordBytes Encode(const Entry& entry) {
    std::string text = entry.Key + entry.Marker;
    text += entry.Marker == '=' ? entry.Text : EncodeBlockRef(entry.BlockRef, bias_);
    return EncodeIndexRecord(Padded(text, IndexTextLength), entry.Issue, bias_);
  }

  // The index records in order, padded to the full index with the list's ends.
  std::vector<IndexRecordBytes> Lay(const std::vector<std::vector<const ListedRoute*>>& groups,
                                    const std::vector<Entry>& entries) {
    auto count = static_cast<RecordNumber>(entries.size());
    if (count > IndexRecordCount) {
      // The entries count from 0, so this index names the first one beyond the capacity.
      Error(entries[IndexRecordCount].Source->Line,
            "the list makes " + std::to_string(count) + " index records, the file holds " +
                std::to_string(IndexRecordCount) +
                "; this is the first route that does not fit: remove " +
                std::to_string(count - IndexRecordCount) + " routes");
      return {};
    }
    // Records left over for the start and end entries, which fill the index to its full size.
    RecordNumber room = IndexRecordCount - count;
    // One record goes to the start entry first and the end takes two, so an end needs at least
    // three free records.
    bool has_end = room >= 3;
    // With no room there is no start entry, and the first key of the list lands on the first index
    // record. A full index also means that there is at least one group.
    if (room == 0 && groups.front().size() > 1) {
      Error(groups.front()[1]->Line, groups.front().front()->Key +
                                         " stands on the first index record, after which "
                                         "display stops, so its further routes would never show: "
                                         "remove one route from the list to make room");
    }
    if (room == 0 && entries.front().Marker == '?') {
      Error(entries.front().Source->Line,
            "a text-file entry on the first index record would never let a backward browse end: "
            "remove one route from the list to make room");
    }
    // Without end entries the last route stands on the last index record. The count to remove
    // brings the room up to three: with one free record it is two routes.
    if (!has_end && !entries.empty() && entries.back().Marker == '?') {
      Error(entries.back().Source->Line,
            "a text-file entry on the last index record would never let a forward browse end: "
            "remove " +
                std::to_string(3 - room) + " routes from the list to make room");
    }
    // Keys and texts with faults cannot be encoded.
    if (!errors_.empty()) return {};
    ListEnds ends = ListEndsFor(bias_, current_issue_);
    std::vector<IndexRecordBytes> index;
    if (room >= 1) index.push_back(ends.Start);
    // Fills what the start entry and the end pair leave over. With room 5, k runs over 4 and 5:
    // one start, two continuations and two end records make 5. With room 2 there is no end, and k
    // = 2 adds one continuation.
    for (RecordNumber k = has_end ? 4 : 2; k <= room; ++k) index.push_back(ends.StartContinuation);
    for (const Entry& entry : entries) index.push_back(Encode(entry));
    if (has_end) {
      index.push_back(ends.End);
      index.push_back(ends.EndContinuation);
    }
    return index;
  }

  // Must place texts where the references in the index point: the numbers here have to follow the
  // same count as AssignBlocksAndCells.
  std::vector<uint8_t> Write(const std::vector<IndexRecordBytes>& index) {
    DataFileImage image;
    for (size_t k = 0; k < index.size(); ++k) {
      image.PutIndexRecord(FirstIndexRecord + static_cast<RecordNumber>(k), index[k]);
    }
    for (size_t k = 0; k < header_blocks_.size(); ++k) {
      image.PutTextRecord(HeaderBlockBase + 1 + static_cast<RecordNumber>(k), header_blocks_[k]);
    }
    for (size_t k = 0; k < block_texts_.size(); ++k) {
      // block_texts_[0] is text block 1, hence the 1 added to the base.
      image.PutTextRecord(TextBlockBase + 1 + static_cast<RecordNumber>(k),
                          EncodeTextBlock(block_texts_[k]));
    }
    for (const auto& [issue, date] : list_.Dates) image.PutDateCell(issue, date);
    for (size_t k = 0; k < cell_texts_.size(); ++k) {
      // cell_texts_[0] goes to cell 256, the first number AssignBlocksAndCells hands out. The text
      // is padded to the full cell, which the lengths checked in Place allow.
      image.PutCallRecord(CallCellBase + kFirstCallCell + static_cast<RecordNumber>(k),
                          EncodeCallCell(Padded(cell_texts_[k], CallCellLength), bias_));
    }
    return image.bytes();
  }

  const RouteList& list_;
  std::vector<ListFault> errors_;
  int current_issue_ = 0;
  // False when header 2 is not the issue qm170 reads; complaints about its missing date are then
  // left out.
  bool has_current_issue_ = false;
  int bias_ = 0;
  std::vector<TextRecordBytes> header_blocks_;
  // Issues whose missing date IssueOf has already reported.
  std::set<int> undated_issues_;
  // The different texts in the order of their block numbers; cell_texts_ does the same for call
  // cells.
  std::vector<std::string> block_texts_;
  std::vector<std::string> cell_texts_;
};

}  // namespace

// At bias 32 the four records read " =START OF LIST", " :=START OF LIST", "____=END OF LIST" and
// "____:=", each padded with blanks. They carry the current issue, so records made for another
// issue or bias do not compare equal.
ListEnds ListEndsFor(int bias, int current_issue) {
  std::string start(1, LowestCharacter(bias));
  auto record = [&](const std::string& text) {
    return EncodeIndexRecord(Padded(text, IndexTextLength), current_issue, bias);
  };
  return {record(start + "=" + std::string(kStartText)),
          record(start + ":=" + std::string(kStartText)),
          record(EndKey(bias) + "=" + std::string(kEndText)), record(EndKey(bias) + ":=")};
}

// Gives the ends the builder would have written for this header, or nullopt when the issue is
// unknown or the bias is one the builder refuses. Whole biases only get past the test, so the cast
// is exact.
std::optional<ListEnds> BuildersEndsIn(const LoadedHeader& header) {
  std::optional<int> issue = CurrentIssueOf(header.Strings);
  if (!issue || header.Faults.contains(HeaderFault::kBiasNotWhole) ||
      header.Bias < LowestBuildBias || header.Bias > HighestBuildBias) {
    return std::nullopt;
  }
  return ListEndsFor(static_cast<int>(header.Bias), *issue);
}

// Compares the whole key, so a continuation key that still has its colon does not match.
bool IsListEndKey(std::string_view key, int bias) {
  return key == std::string(1, LowestCharacter(bias)) || key == EndKey(bias);
}

// `counts` may be null; otherwise it is filled in only when the list has no faults. Throws
// ListError with the gathered faults.
std::vector<uint8_t> BuildDataFile(const RouteList& list, BuildCounts* counts) {
  return Builder(list).Build(counts);
}

}  // namespace qm::tool
