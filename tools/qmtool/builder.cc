/*
 * Turns a RouteList into the bytes of a data file. Build reads the header first, because its bias
 * and current issue govern the later steps. It then groups the routes by key, places each as an
 * Entry, numbers the text blocks and call cells, lays out the index and writes it all into an
 * image. Errors collect in errors_, and Flush throws them together as one ListError between
 * stages, so a user sees several faults at once while a later stage can rely on what an earlier
 * one checked.
 */
#include "builder.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/fatal_error.h"
#include "base/numbers.h"
#include "base/text.h"
#include "datafile/six_bit.h"
#include "datafile/text_block.h"
#include "datafile/writer.h"

namespace qm::tool {
namespace {

// Cells 0 to 255 are the DateCells of every issue a byte can name, so call cells start above.
constexpr int kFirstCallCell = 256;
// A marker and the three BlockRef digits follow the key of a route kept outside the entry.
constexpr size_t kLongestReferencedKey = IndexTextLength - 4;
constexpr std::string_view kStartText = "START OF LIST";
constexpr std::string_view kEndText = "END OF LIST";

// resize would also cut a longer text, so callers pass only texts already known to fit.
std::string Padded(std::string text, size_t length) {
  text.resize(length, ' ');
  return text;
}

// The six-bit alphabet is the 64 codes from `bias` up. With bias 32 the lowest is the blank and
// the highest is code 95, which makes the end key "____".
char LowestCharacter(int bias) { return static_cast<char>(bias); }
std::string EndKey(int bias) { return std::string(4, static_cast<char>(bias + 63)); }

// With bias 32, "W2XYZ" passes, while "a" (97 - 32 = 65) lies above 63 and fails.
bool InAlphabet(std::string_view text, int bias) {
  for (char c : text) {
    int value = static_cast<uint8_t>(c) - bias;
    if (value < 0 || value > 63) return false;
  }
  return true;
}

std::string DescribeCode(char c) {
  auto code = static_cast<uint8_t>(c);
  std::string shown = code >= 32 && code < 127 ? "\"" + std::string(1, c) + "\" " : "";
  return shown + "(code " + std::to_string(code) + ")";
}

// One index record to be written.
struct Entry {
  std::string key;  // as stored: continuation entries end in ":"
  // Points into the caller's list; later stages use it to name the line of a route that does not
  // fit.
  const Route* route = nullptr;
  int issue = 0;
  char marker = '=';
  std::string text;  // the "=" text, or the text of the block or cell
  // Stays 0 for "=" entries; the others get their number in AssignBlocksAndCells.
  int block_ref = 0;
};

class Builder {
 public:
  explicit Builder(const RouteList& list) : list_(list) {}

  std::vector<uint8_t> Build() {
    ReadHeader();
    std::vector<std::vector<const Route*>> groups = SortedGroups();
    FindAdjacencyConflicts(groups);
    std::vector<Entry> entries;
    for (const auto& group : groups) {
      for (size_t k = 0; k < group.size(); ++k) {
        // Three routes of K1ABC become the entries K1ABC, K1ABC: and K1ABC:, in the order of the
        // list.
        entries.push_back(Place(group[k]->key + (k == 0 ? "" : ":"), *group[k]));
      }
    }
    Flush();
    AssignBlocksAndCells(entries);
    Flush();
    std::vector<IndexRecordBytes> index = Lay(groups, entries);
    Flush();
    return Write(index);
  }

 private:
  void Error(int line, const std::string& message) {
    errors_.push_back(Located(list_.file_name, line, message));
  }
  void Flush() {
    if (!errors_.empty()) throw ListError(errors_);
  }

  void ReadHeader() {
    const HeaderStrings& header = list_.header;
    for (int e = 1; e <= HeaderStringCount; ++e) {
      for (char c : header[e]) {
        if (c == '\0' || static_cast<uint8_t>(c) > 127) {
          Error(list_.header_lines[e], "header " + std::to_string(e) + " holds " + DescribeCode(c) +
                                           "; header strings take codes 1 to 127");
          // One report for each header string is enough.
          break;
        }
      }
      if (header[e].find("  ") != std::string::npos) {
        Error(list_.header_lines[e],
              "header " + std::to_string(e) +
                  " holds two blanks in a row, which the file shrinks to one");
      }
    }
    std::optional<int> issue = CurrentIssueOf(header);
    if (!issue) {
      Error(list_.header_lines[2],
            "header 2, the issue, must be a number from 0 to 255, not " + Quoted(header[2]));
    }
    // The 0 merely lets the remaining checks run; the Flush below throws before it can be used.
    current_issue_ = issue.value_or(0);
    double bias = NumericValue(header[15]);
    if (bias != RoundHalfEven(bias) || bias < LowestBuildBias || bias > HighestBuildBias) {
      Error(list_.header_lines[15],
            "header 15, the CharBias, must be a whole number from " +
                std::to_string(LowestBuildBias) + " to " + std::to_string(HighestBuildBias) +
                " (the blank, digits, letters and markers must lie in the six-bit alphabet), "
                "not " +
                Quoted(header[15]));
    }
    Flush();
    // Converted only after Flush, when the value is known to be whole and in range.
    bias_ = static_cast<int>(bias);
    // The encoder reports a fault by throwing FatalError, which is turned into a list error here
    // so that it is reported like the others.
    try {
      header_blocks_ = EncodeHeaderBlocks(header);
    } catch (const FatalError& fault) {
      Error(0, fault.what());
    }
    if (!list_.dates.contains(current_issue_)) {
      Error(list_.header_lines[2], "the current issue " + header[2] + " has no date line");
    }
    Flush();
  }

  // The routes of each key in the order written, the keys in index order.
  std::vector<std::vector<const Route*>> SortedGroups() {
    std::map<std::string, std::vector<const Route*>> by_key;
    // The map sorts keys by their byte values, and each vector keeps the order of the list. The
    // pointers stay valid because list_ is not changed.
    for (const Route& route : list_.routes) by_key[route.key].push_back(&route);
    std::vector<std::vector<const Route*>> groups;
    for (auto& [key, routes] : by_key) {
      CheckKey(key, *routes.front());
      auto file_route = std::find_if(routes.begin(), routes.end(), [](const Route* route) {
        return route->kind == Route::Kind::kTextFile;
      });
      if (file_route != routes.end() && routes.size() > 1) {
        Error(routes[routes.front() == *file_route ? 1 : 0]->line,
              key + " has a text-file route (line " + std::to_string((*file_route)->line) +
                  "), which must be its only route: display stops at the text file");
      }
      groups.push_back(std::move(routes));
    }
    if (groups.empty()) Error(0, "the list holds no routes");
    return groups;
  }

  void CheckKey(const std::string& key, const Route& route) {
    // Each check returns at its first fault, so a key is reported once. This one comes first
    // because back() and front() below need a character.
    if (key.empty()) return Error(route.line, "a key may not be empty");
    for (char c : key) {
      if (!InAlphabet(std::string_view(&c, 1), bias_)) {
        return Error(route.line, "key " + Quoted(key) + " holds " + DescribeCode(c) +
                                     ", outside the six-bit alphabet (codes " +
                                     std::to_string(bias_) + " to " + std::to_string(bias_ + 63) +
                                     ")");
      }
      if (RouteKindMarkers.find(c) != std::string_view::npos) {
        return Error(route.line, "key " + Quoted(key) + " holds the route marker \"" +
                                     std::string(1, c) + "\", which would end the key");
      }
    }
    if (key.back() == ':') {
      return Error(route.line,
                   "key " + Quoted(key) + " ends in \":\", which marks continuation entries");
    }
    if (key.front() == LowestCharacter(bias_)) {
      return Error(route.line, "key " + Quoted(key) + " begins with " + DescribeCode(key.front()) +
                                   ", where the start entries of the index sort");
    }
    if (key.starts_with(EndKey(bias_))) {
      return Error(route.line, "key " + Quoted(key) + " begins with " + EndKey(bias_) +
                                   ", where the end entry of the index sorts");
    }
  }

  // A key with continuation entries K: needs every record between K and K: to be its own; a
  // key such as K/P or K0 sorts in there ("/" and the digits come before ":").
  void FindAdjacencyConflicts(const std::vector<std::vector<const Route*>>& groups) {
    for (size_t i = 0; i < groups.size(); ++i) {
      const std::string& key = groups[i].front()->key;
      if (groups[i].size() < 2) continue;
      // Groups are sorted, so any intruders follow directly and the loop can stop at the first key
      // not below "K:". For K1A it catches K1A/P and K1A0 but not K1AB, as "B" comes after ":".
      for (size_t j = i + 1; j < groups.size() && groups[j].front()->key < key + ":"; ++j) {
        const std::string& other = groups[j].front()->key;
        // A key between K and "K:" must begin with K, so the character at key.size() exists and is
        // the one that sorts before ":".
        Error(groups[j].front()->line, other + " sorts between " + key + " and " + key + ": (\"" +
                                           other.substr(key.size(), 1) +
                                           "\" comes before \":\"), so the continuation "
                                           "entries of " +
                                           key + " (second route on line " +
                                           std::to_string(groups[i][1]->line) +
                                           ") cannot follow it directly; give " + key +
                                           " a single route or rename one of the keys");
      }
    }
  }

  int IssueOf(const Route& route) {
    int issue = route.issue.value_or(current_issue_);
    // The set makes an undated issue an error once, at its first route, however many routes name
    // it.
    if (!list_.dates.contains(issue) && undated_issues_.insert(issue).second) {
      Error(route.line, "issue " + std::to_string(issue) + " has no date line");
    }
    return issue;
  }

  // Picks the most compact kind that holds the route: the text inside the entry, a call cell,
  // or a text block.
  Entry Place(const std::string& stored_key, const Route& route) {
    // After an error the entry is still returned, perhaps incomplete. It never reaches the file,
    // as Build flushes before it uses the entries.
    Entry entry{stored_key, &route, IssueOf(route), '=', "", 0};
    std::string text(TrimTrailingBlanks(route.text));
    auto fits_entry = [&](const std::string& t) {
      // The 1 is the marker: K1ABC=W2XYZ takes 5 + 1 + 5 = 11 characters.
      return stored_key.size() + 1 + t.size() <= IndexTextLength && InAlphabet(t, bias_);
    };
    auto fits_cell = [&](const std::string& t) {
      return t.size() <= CallCellLength && InAlphabet(t, bias_);
    };
    // Completes `entry` for a route whose text is kept elsewhere. The text is stored for now, and
    // the number that stands for it in the index is assigned later.
    auto referenced = [&](char marker, const std::string& t) {
      if (stored_key.size() > kLongestReferencedKey) {
        Error(route.line, "key " + stored_key + " has " + std::to_string(stored_key.size()) +
                              " characters; a route kept outside the entry allows " +
                              std::to_string(kLongestReferencedKey));
      }
      entry.marker = marker;
      entry.text = t;
      return entry;
    };
    // NOT-via routes and file names have no form inside the entry, so they take a call cell even
    // when short.
    if (route.kind != Route::Kind::kVia) {
      if (!fits_cell(text)) {
        Error(route.line,
              "the " +
                  std::string(route.kind == Route::Kind::kNotVia ? "NOT-via route" : "file name") +
                  " " + Quoted(text) +
                  " must fit a call cell: at most 12 characters of the six-bit alphabet");
      }
      return referenced(route.kind == Route::Kind::kNotVia ? '@' : '?', text);
    }
    for (char c : text) {
      if (static_cast<uint8_t>(c) > 127) {
        Error(route.line, "the route text holds " + DescribeCode(c) + "; route texts are 7-bit");
        return entry;
      }
    }
    // A text block shows its text with blank runs shrunk, so the shrunk text is what it holds.
    for (const std::string& candidate : {text, ShrinkBlankRuns(text)}) {
      // The text as written is tried in both places before its shrunk form, so a double blank
      // survives wherever the full text fits an entry or a cell.
      if (fits_entry(candidate)) {
        entry.text = candidate;
        return entry;
      }
      if (fits_cell(candidate)) return referenced('<', candidate);
    }
    // Text blocks are not bound to the six-bit alphabet. With bias 32 a route such as "via W2XYZ"
    // ends up here because of its small letters, though it is short enough for a cell.
    std::string shrunk = ShrinkBlankRuns(text);
    if (shrunk.size() > TextBlockLength) {
      Error(route.line, "the route text has " + std::to_string(shrunk.size()) +
                            " characters after blank runs shrink; a text block holds 64");
    }
    return referenced('>', shrunk);
  }

  // Numbers the text blocks and call cells in index order; equal texts share one.
  void AssignBlocksAndCells(std::vector<Entry>& entries) {
    std::map<std::string, int> blocks;
    std::map<std::string, int> cells;
    for (Entry& entry : entries) {
      if (entry.marker == '=') continue;
      if (entry.marker == '>') {
        // size() is taken before the insertion, so the first text gets block 1, and block n is
        // block_texts_[n - 1]. Write relies on that when it places the blocks.
        auto [it, added] = blocks.emplace(entry.text, static_cast<int>(blocks.size()) + 1);
        if (added) block_texts_.push_back(entry.text);
        entry.block_ref = it->second;
        // Only the first number past the limit is reported, so a list that is far too long gives
        // one error and not hundreds.
        if (added && it->second == MaxTextBlock + 1) {
          Error(entry.route->line, "this route needs text block " + std::to_string(it->second) +
                                       "; the file holds 1626");
        }
      } else {
        auto [it, added] =
            cells.emplace(entry.text, kFirstCallCell + static_cast<int>(cells.size()));
        if (added) cell_texts_.push_back(entry.text);
        entry.block_ref = it->second;
        if (added && it->second == MaxBlockRef + 1) {
          Error(entry.route->line, "this route needs call cell " + std::to_string(it->second) +
                                       "; a BlockRef reaches 32767");
        }
      }
    }
  }

  IndexRecordBytes Encode(const Entry& entry) {
    std::string text = entry.key + entry.marker;
    // An inline text follows the marker directly; otherwise the three digits of the reference do.
    text += entry.marker == '=' ? entry.text : EncodeBlockRef(entry.block_ref, bias_);
    return EncodeIndexRecord(Padded(text, IndexTextLength), entry.issue, bias_);
  }

  // The index records in order, padded to the full index with the list's ends.
  std::vector<IndexRecordBytes> Lay(const std::vector<std::vector<const Route*>>& groups,
                                    const std::vector<Entry>& entries) {
    auto count = static_cast<RecordNumber>(entries.size());
    if (count > IndexRecordCount) {
      // Indexes count from 0, so this is the first entry beyond the capacity. The empty result is
      // never written, since Build flushes next.
      Error(entries[IndexRecordCount].route->line,
            "the list makes " + std::to_string(count) + " index records, the file holds " +
                std::to_string(IndexRecordCount) + "; this is the first route that does not fit");
      return {};
    }
    RecordNumber room = IndexRecordCount - count;
    ListEnds ends = ListEndsFor(bias_, current_issue_);
    std::vector<IndexRecordBytes> index;
    // The two end records need a start record as well, so they are laid only if at least 3 records
    // are free.
    bool has_end = room >= 3;
    if (room >= 1) index.push_back(ends.start);
    // Fills whatever the other end records leave. With room 5 it adds two records (start, two of
    // these, then the two end records make 5); with room 2 it adds one and there is no end.
    for (RecordNumber k = has_end ? 4 : 2; k <= room; ++k) index.push_back(ends.start_continuation);
    for (const Entry& entry : entries) index.push_back(Encode(entry));
    if (has_end) {
      index.push_back(ends.end);
      index.push_back(ends.end_continuation);
    }
    // With no start record in front, the list's first entry is the first index record, so the
    // limits of that place apply to it.
    if (room == 0 && groups.front().size() > 1) {
      Error(groups.front()[1]->line, groups.front().front()->key +
                                         " stands on the first index record, after which "
                                         "display stops, so its further routes would never show");
    }
    if (room == 0 && entries.front().marker == '?') {
      Error(entries.front().route->line,
            "a text-file entry on the first index record would never let a backward browse end");
    }
    // This also covers room 1 and 2, where start records exist but the last route still closes the
    // index.
    if (!has_end && entries.back().marker == '?') {
      Error(entries.back().route->line,
            "a text-file entry on the last index record would never let a forward browse end");
    }
    return index;
  }

  std::vector<uint8_t> Write(const std::vector<IndexRecordBytes>& index) {
    DataFileImage image;
    // The order of the index vector is the order in the file, as Lay has already added the records
    // for both ends.
    for (size_t k = 0; k < index.size(); ++k) {
      image.PutIndexRecord(FirstIndexRecord + static_cast<RecordNumber>(k), index[k]);
    }
    for (size_t k = 0; k < header_blocks_.size(); ++k) {
      image.PutTextRecord(HeaderBlockBase + 1 + static_cast<RecordNumber>(k), header_blocks_[k]);
    }
    for (size_t k = 0; k < block_texts_.size(); ++k) {
      image.PutTextRecord(TextBlockBase + 1 + static_cast<RecordNumber>(k),
                          EncodeTextBlock(block_texts_[k]));
    }
    for (const auto& [issue, date] : list_.dates) image.PutDateCell(issue, date);
    for (size_t k = 0; k < cell_texts_.size(); ++k) {
      // Cell k goes to number 256 + k, matching the references already encoded in the index.
      image.PutCallRecord(CallCellBase + kFirstCallCell + static_cast<RecordNumber>(k),
                          EncodeCallCell(Padded(cell_texts_[k], CallCellLength), bias_));
    }
    return image.bytes();
  }

  // Held by reference, so the list must outlive the Builder.
  const RouteList& list_;
  std::vector<std::string> errors_;
  int current_issue_ = 0;
  int bias_ = 0;
  std::vector<TextRecordBytes> header_blocks_;
  // Issues already reported as having no date line.
  std::set<int> undated_issues_;
  std::vector<std::string> block_texts_;
  std::vector<std::string> cell_texts_;
};

}  // namespace

ListEnds ListEndsFor(int bias, int current_issue) {
  std::string start(1, LowestCharacter(bias));
  auto record = [&](const std::string& text) {
    return EncodeIndexRecord(Padded(text, IndexTextLength), current_issue, bias);
  };
  // With bias 32 the records read " =START OF LIST", " :=START OF LIST", "____=END OF LIST" and
  // "____:=", padded with blanks. The last one carries no text.
  return {record(start + "=" + std::string(kStartText)),
          record(start + ":=" + std::string(kStartText)),
          record(EndKey(bias) + "=" + std::string(kEndText)), record(EndKey(bias) + ":=")};
}

// Each call takes a new Builder, because errors, blocks and cells pile up in its fields during a
// build.
std::vector<uint8_t> BuildDataFile(const RouteList& list) { return Builder(list).Build(); }

}  // namespace qm::tool
