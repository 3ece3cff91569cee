#include "list/builder.h"

#include <map>

#include "base/text.h"
#include "datafile/header.h"
#include "datafile/six_bit.h"
#include "datafile/text_block.h"
#include "datafile/writer.h"
#include "list/list_validation.h"

namespace qm::tool {
namespace {

// Cells 0 to 255 are the DateCells of every issue a byte can name, so call cells start above.
constexpr int kFirstCallCell = 256;

// A text longer than `length` would be cut, so callers must have checked its size.
std::string Padded(std::string text, size_t length) {
  text.resize(length, ' ');
  return text;
}

// Lays the records of a list out in the file, asking the list's checks at each step what the
// file cannot express, and writes them once no check has failed.
class Builder {
 public:
  explicit Builder(const RouteList& list) : list_(list), checks_(list) {}

  std::vector<uint8_t> Build(BuildCounts* counts) {
    header_ = checks_.CheckHeader();
    KeyGroups groups = SortedGroups();
    checks_.CheckKeys(groups);
    checks_.CheckAdjacency(groups);
    checks_.CheckReferences(groups);
    // Entries past the first that does not fit the index are counted, not kept: the list is
    // refused, and its checks need no more.
    std::vector<IndexEntry> entries;
    size_t entry_count = 0;
    for (const auto& group : groups) {
      checks_.CheckDuplicates(group);
      for (size_t k = 0; k < group.size(); ++k) {
        IndexEntry entry = Place(group[k]->Key + (k == 0 ? "" : ":"), *group[k]);
        AssignBlockOrCell(entry);
        if (++entry_count <= static_cast<size_t>(IndexRecordCount) + 1)
          entries.push_back(std::move(entry));
      }
    }
    checks_.CheckIndexRoom(groups, entries, entry_count);
    // Keys and texts with faults cannot be encoded.
    checks_.ThrowIfFailed();
    if (counts != nullptr) {
      *counts = {static_cast<int>(groups.size()), static_cast<int>(entries.size()),
                 static_cast<int>(block_texts_.size()), static_cast<int>(cell_texts_.size())};
    }
    return Write(Lay(entries));
  }

 private:
  KeyGroups SortedGroups() const {
    std::map<std::string, std::vector<const ListedRoute*>> by_key;
    for (const ListedRoute& route : list_.Routes) by_key[route.Key].push_back(&route);
    KeyGroups groups;
    for (auto& [key, routes] : by_key) groups.push_back(std::move(routes));
    return groups;
  }

  // Picks the most compact kind that holds the route: the text inside the entry, a call cell,
  // or a text block.
  IndexEntry Place(const std::string& stored_key, const ListedRoute& route) {
    int issue = route.Issue.value_or(header_.CurrentIssue);
    checks_.CheckIssueDated(route, issue);
    IndexEntry entry{stored_key, &route, issue, '=', "", 0};
    IndexEntry placed = entry;
    std::string text(TrimTrailingBlanks(route.Text));
    auto fits_entry = [&](const std::string& t) {
      return stored_key.size() + 1 + t.size() <= IndexTextLength && InAlphabet(t, header_.Bias);
    };
    auto keep = [&](char marker, std::string t) {
      placed.Marker = marker;
      placed.Text = std::move(t);
    };
    // A text block shows its text with blank runs shrunk, so the shrunk text is what it holds.
    std::string shrunk = ShrinkBlankRuns(text);
    if (route.Kind != ListedRouteKind::kVia) {
      keep(route.Kind == ListedRouteKind::kNotVia ? '@' : '?', text);
    } else if (fits_entry(text)) {
      keep('=', text);
    } else if (FitsCallCell(text, header_.Bias)) {
      keep('<', text);
    } else if (fits_entry(shrunk)) {
      keep('=', shrunk);
    } else if (FitsCallCell(shrunk, header_.Bias)) {
      keep('<', shrunk);
    } else {
      keep('>', shrunk);
    }
    // A text the file cannot hold at all takes no block or cell.
    return checks_.CheckPlacement(route, placed) ? placed : entry;
  }

  // Numbers the text blocks and call cells in index order, the entries given one by one; equal
  // texts share one.
  void AssignBlockOrCell(IndexEntry& entry) {
    if (entry.Marker == '=') return;
    if (entry.Marker == '>') {
      auto [it, added] = blocks_.emplace(entry.Text, static_cast<int>(blocks_.size()) + 1);
      entry.BlockRef = it->second;
      if (added) {
        block_texts_.push_back(entry.Text);
        checks_.CheckTextBlockNumber(entry);
      }
    } else {
      auto [it, added] =
          cells_.emplace(entry.Text, kFirstCallCell + static_cast<int>(cells_.size()));
      entry.BlockRef = it->second;
      if (added) {
        cell_texts_.push_back(entry.Text);
        checks_.CheckCallCellNumber(entry);
      }
    }
  }

  IndexRecordBytes Encode(const IndexEntry& entry) const {
    std::string text = entry.Key + entry.Marker;
    text += entry.Marker == '=' ? entry.Text : EncodeBlockRef(entry.BlockRef, header_.Bias);
    return EncodeIndexRecord(Padded(text, IndexTextLength), entry.Issue, header_.Bias);
  }

  // The index records in order, padded to the full index with the list's ends.
  std::vector<IndexRecordBytes> Lay(const std::vector<IndexEntry>& entries) const {
    RecordNumber room = IndexRecordCount - static_cast<RecordNumber>(entries.size());
    bool has_end = room >= 3;
    ListEnds ends = ListEndsFor(header_.Bias, header_.CurrentIssue);
    std::vector<IndexRecordBytes> index;
    if (room >= 1) index.push_back(ends.Start);
    for (RecordNumber k = has_end ? 4 : 2; k <= room; ++k) index.push_back(ends.StartContinuation);
    for (const IndexEntry& entry : entries) index.push_back(Encode(entry));
    if (has_end) {
      index.push_back(ends.End);
      index.push_back(ends.EndContinuation);
    }
    return index;
  }

  std::vector<uint8_t> Write(const std::vector<IndexRecordBytes>& index) {
    DataFileImage image;
    for (size_t k = 0; k < index.size(); ++k) {
      image.PutIndexRecord(FirstIndexRecord + static_cast<RecordNumber>(k), index[k]);
    }
    std::vector<TextRecordBytes> header_blocks = EncodeHeaderBlocks(list_.Header);
    for (size_t k = 0; k < header_blocks.size(); ++k) {
      image.PutTextRecord(HeaderBlockBase + 1 + static_cast<RecordNumber>(k), header_blocks[k]);
    }
    for (size_t k = 0; k < block_texts_.size(); ++k) {
      image.PutTextRecord(TextBlockBase + 1 + static_cast<RecordNumber>(k),
                          EncodeTextBlock(block_texts_[k]));
    }
    for (const auto& [issue, date] : list_.Dates) image.PutDateCell(issue, date);
    for (size_t k = 0; k < cell_texts_.size(); ++k) {
      image.PutCallRecord(CallCellBase + kFirstCallCell + static_cast<RecordNumber>(k),
                          EncodeCallCell(Padded(cell_texts_[k], CallCellLength), header_.Bias));
    }
    return image.bytes();
  }

  const RouteList& list_;
  ListValidation checks_;
  HeaderFacts header_;
  std::map<std::string, int> blocks_;
  std::map<std::string, int> cells_;
  // The different texts in the order of their block numbers; cell_texts_ does the same for call
  // cells.
  std::vector<std::string> block_texts_;
  std::vector<std::string> cell_texts_;
};

}  // namespace

// `counts` may be null; otherwise it is filled in only when the list has no faults. Throws
// ListError with the gathered faults.
std::vector<uint8_t> BuildDataFile(const RouteList& list, BuildCounts* counts) {
  return Builder(list).Build(counts);
}

}  // namespace qm::tool
