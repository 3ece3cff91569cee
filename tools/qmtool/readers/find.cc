#include "readers/find.h"

#include <algorithm>
#include <limits>

#include "base/text.h"
#include "common/list_ends.h"
#include "common/printable_text.h"
#include "lookup/key_search.h"

namespace qm::tool {
namespace {

bool IsWildcard(char c) { return c == '*' || c == '?'; }

}  // namespace

KeyPattern::KeyPattern(std::string_view pattern) : pattern_(UpperCase(pattern)) {
  size_t literals =
      std::count_if(pattern_.begin(), pattern_.end(), [](char c) { return !IsWildcard(c); });
  if (literals < MinimumLiterals) {
    throw std::invalid_argument("pattern \"" + PrintableText(pattern) + "\" needs at least " +
                                std::to_string(MinimumLiterals) + " characters other than * and ?");
  }
  prefix_ = pattern_.substr(0, std::min(pattern_.find_first_of("*?"), pattern_.size()));
}

bool KeyPattern::Matches(std::string_view key_text) const {
  std::string key = UpperCase(key_text);
  // Greedy matching that backs up to the last "*" on a mismatch; linear in practice.
  size_t p = 0, k = 0;
  size_t star = std::string::npos, star_key = 0;
  while (k < key.size()) {
    if (p < pattern_.size() && pattern_[p] == '*') {
      star = p++;
      star_key = k;
    } else if (p < pattern_.size() && (pattern_[p] == '?' || pattern_[p] == key[k])) {
      ++p;
      ++k;
    } else if (star != std::string::npos) {
      p = star + 1;
      k = ++star_key;
    } else {
      return false;
    }
  }
  while (p < pattern_.size() && pattern_[p] == '*') ++p;
  return p == pattern_.size();
}

std::vector<std::string> FindKeys(const RouteData& data, const KeyPattern& pattern) {
  // Keys hold lower-case letters only in an alphabet that reaches them; the index's order then
  // no longer keeps the keys of one prefix together in both cases.
  bool lower_case_keys = data.Issue.Bias + 63 >= 'a';
  std::string prefix = lower_case_keys ? "" : pattern.LiteralPrefix();
  std::vector<std::string> keys =
      FindKeysStartingWith(data, prefix, std::numeric_limits<size_t>::max());
  int bias = static_cast<int>(data.Issue.Bias);
  std::erase_if(keys, [&](const std::string& key) {
    return !pattern.Matches(key) || IsListEndKey(key, bias);
  });
  return keys;
}

}  // namespace qm::tool
