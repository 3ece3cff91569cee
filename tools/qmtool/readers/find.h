#ifndef QM170_TOOLS_QMTOOL_FIND_H_
#define QM170_TOOLS_QMTOOL_FIND_H_

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/lookup_state.h"

namespace qm::tool {

// A pattern over the keys of the index: "*" stands for any run of characters, "?" for one
// character, and every other character for itself in either case.
class KeyPattern {
 public:
  // At least this many characters other than "*" and "?", so that a pattern looks keys up
  // instead of listing the index.
  static constexpr size_t MinimumLiterals = 2;

  // Throws std::invalid_argument for a pattern with too few literal characters.
  explicit KeyPattern(std::string_view pattern);

  bool Matches(std::string_view key) const;
  // The characters before the first "*" or "?", upper-cased: every match begins with them.
  const std::string& LiteralPrefix() const { return prefix_; }

 private:
  std::string pattern_;  // upper-cased
  std::string prefix_;
};

// The keys matching `pattern`, in index order, each once; continuation entries are no keys of
// their own. A pattern that begins with literal characters searches the index for them and
// reads only the keys that begin with them.
std::vector<std::string> FindKeys(const RouteData& data, const KeyPattern& pattern);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_FIND_H_
