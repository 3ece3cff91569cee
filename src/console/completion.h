#ifndef QM170_CONSOLE_COMPLETION_H_
#define QM170_CONSOLE_COMPLETION_H_

// Tab completion of the callsign being typed.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Where Tab finds the callsigns that a typed prefix can become.
class KeyCompleter {
 public:
  virtual ~KeyCompleter() = default;
  // Up to `limit` distinct keys that begin with `prefix`, in index order.
  virtual std::vector<std::string> KeysStartingWith(const std::string& prefix, size_t limit) = 0;
};

// The most candidates Tab lists; more are hinted at with "...".
inline constexpr size_t MaxListedKeys = 60;

// What Tab makes of the text before the cursor.
struct Completion {
  std::string Text;                     // replaces the text before the cursor
  std::vector<std::string> Candidates;  // listed when more than one key fits
  bool More = false;                    // the candidates are only the first ones
};

// Completes the answer item before the cursor (after leading blanks, or after an opening
// quote) to a key, upper-cased as a query is; several keys extend it to what they share.
// Nothing fits, or the text could not be a query (an empty item, a comma): nullopt.
std::optional<Completion> CompleteQuery(std::string_view typed, KeyCompleter& completer);

// The candidates in columns across an 80-column screen, one string per row.
std::vector<std::string> CandidateRows(const std::vector<std::string>& candidates, bool more);

}  // namespace qm

#endif  // QM170_CONSOLE_COMPLETION_H_
