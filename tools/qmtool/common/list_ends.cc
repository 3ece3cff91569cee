/*
 * Builds and recognizes the two padding keys; a bias of 32 gives one space and four underscores
 * (32 + 63 = 95).
 */
#include "common/list_ends.h"

namespace qm::tool {

std::string ListStartKey(int bias) { return std::string(1, static_cast<char>(bias)); }
std::string ListEndKey(int bias) { return std::string(4, static_cast<char>(bias + 63)); }

bool IsListEndKey(std::string_view key, int bias) {
  return key == ListStartKey(bias) || key == ListEndKey(bias);
}

}  // namespace qm::tool
