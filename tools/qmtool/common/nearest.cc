/*
 * Finds the closest word by computing the edit distance to each candidate.
 */
#include "common/nearest.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace qm::tool {

size_t EditDistance(std::string_view a, std::string_view b) {
  // One row of the distance table is enough: after step i, row[j] is the distance from the first i
  // characters of `a` to the first j of `b`.
  std::vector<size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), 0);
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten, as the next column needs it as its diagonal.
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string NearestWord(std::string_view word, std::span<const std::string_view> words) {
  std::string_view best;
  size_t best_distance = 0;
  for (std::string_view candidate : words) {
    size_t distance = EditDistance(word, candidate);
    if (best.empty() || distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  }
  return std::string(best);
}

}  // namespace qm::tool
