/*
 * Extends the text before the cursor by asking a KeyCompleter for the keys under the upper-cased
 * item, and lays out candidates in columns. Whatever precedes the item is kept as typed. The item
 * itself gives way to the sole key, to the shared start of several, or to the bare prefix when the
 * list had to be cut.
 */
#include "console/completion.h"

#include <algorithm>

#include "base/text.h"
#include "console/console.h"

namespace qm {

std::optional<Completion> CompleteQuery(std::string_view typed, KeyCompleter& completer) {
  size_t start = typed.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::nullopt;
  bool quoted = typed[start] == '"';
  if (quoted) ++start;
  std::string_view item = typed.substr(start);
  if (item.empty() || (!quoted && item.find(',') != std::string_view::npos)) return std::nullopt;
  std::string prefix = UpperCase(item);
  // One key beyond the limit is requested, so that a 61st result reveals an incomplete list.
  std::vector<std::string> keys = completer.KeysStartingWith(prefix, MaxListedKeys + 1);
  if (keys.empty()) return std::nullopt;
  Completion completion;
  completion.Text = std::string(typed.substr(0, start));
  if (keys.size() == 1) {
    completion.Text += keys.front();
    return completion;
  }
  completion.More = keys.size() > MaxListedKeys;
  if (completion.More) {
    keys.resize(MaxListedKeys);
    // Keys beyond the cut may share less than the listed ones do, so only the prefix is certain.
    completion.Text += prefix;
  } else {
    // Keys come sorted, so the first and the last share what all of them share.
    const std::string& first = keys.front();
    const std::string& last = keys.back();
    auto shared = std::mismatch(first.begin(), first.end(), last.begin(), last.end());
    completion.Text.append(first.begin(), shared.first);
  }
  completion.Candidates = std::move(keys);
  return completion;
}

std::vector<std::string> CandidateRows(const std::vector<std::string>& candidates, bool more) {
  size_t width = 0;
  for (const std::string& key : candidates) width = std::max(width, key.size());
  width += 2;
  // A longest key of 7 gives a width of 9 and 80 / 9 = 8 keys per row. The lower bound of 1 keeps
  // the loop advancing when a key is wider than the line.
  size_t per_row = std::max<size_t>(1, LineWidth / width);
  std::vector<std::string> rows;
  for (size_t i = 0; i < candidates.size(); i += per_row) {
    std::string row;
    for (size_t k = i; k < std::min(i + per_row, candidates.size()); ++k) {
      if (k > i) row.resize((k - i) * width, ' ');
      row += candidates[k];
    }
    rows.push_back(row);
  }
  if (more) rows.push_back("...");
  return rows;
}

}  // namespace qm
