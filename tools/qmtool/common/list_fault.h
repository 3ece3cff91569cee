#ifndef QM170_TOOLS_QMTOOL_COMMON_LIST_FAULT_H_
#define QM170_TOOLS_QMTOOL_COMMON_LIST_FAULT_H_

#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qm::tool {

// One fault of a list a maintainer wrote: the line it stands on (0: the list as a whole) and a
// message that says what is wrong and what to write instead.
struct ListFault {
  int Line = 0;
  std::string Message;
};

// The faults of a list as they are found, in any order of lines: every one counted, the first
// kMostListed in line order kept, so that a list of millions of bad lines costs no more memory
// than one of a hundred. Faults on one line keep the order they were found in.
class ListFaults {
 public:
  static constexpr size_t kMostListed = 100;

  void Add(int line, std::string message);
  // Those of `faults`, as found after every fault here.
  void Add(const ListFaults& faults);

  // Whether a fault at `line`, found now, would be among those listed.
  bool Lists(int line) const { return !dropped_ || line < listed_below_; }
  size_t Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  // The faults kept, in line order: all of them up to kMostListed.
  std::vector<ListFault> Listed() const;
  // The same faults, each message after `before`.
  ListFaults Prefixed(std::string_view before) const;

 private:
  struct Found {
    int Line = 0;
    size_t Order = 0;
    std::string Message;
  };
  void KeepFirst();

  std::vector<Found> kept_;  // at most twice kMostListed, in no order
  size_t count_ = 0;
  // Set once faults were dropped: a fault at this line or a later one is never listed.
  int listed_below_ = 0;
  bool dropped_ = false;
};

// Faults in a list or in what it asks of the data file. what() holds one line per fault
// listed, each "file:line: message".
class ListError : public std::runtime_error {
 public:
  ListError(const std::string& file, int line, const std::string& message);
  ListError(const std::string& file, const ListFaults& faults);

  const std::string& File() const { return file_; }
  const ListFaults& Faults() const { return faults_; }
  size_t Count() const { return faults_.Count(); }

  // The same faults, their report closed by "SPEAKER: N errors" and then `outcome`; without a
  // speaker the count starts the line. A command names in them what it did not do.
  ListError ClosedBy(std::string speaker, std::string outcome) const;
  // Closed by "FILE: N errors, nothing written" and then `hint`.
  ListError NothingWritten(const std::string& hint = "") const;

  const std::string& Speaker() const { return speaker_; }
  const std::string& Outcome() const { return outcome_; }

 private:
  std::string file_;
  ListFaults faults_;
  std::string speaker_;
  std::string outcome_;
};

// The report of a failed command for the maintainer: the faults listed, "FILE:LINE: message" in
// line order, then "FILE: N more errors, not listed" when there were more, then the exact count
// as the error is closed.
void ReportListError(const ListError& error, std::ostream& out);

// The lines a command left out and wrote the others, "FILE:LINE: left out: message", bounded
// as the errors are, with "FILE: N more lines left out, not listed" for the rest.
void ReportLeftOut(const std::string& file, const ListFaults& faults, std::ostream& out);

// The "file:line: message" form of one fault; line 0 names the file alone.
std::string Located(const std::string& file, int line, const std::string& message);

// `text` in double quotes, as messages show a text.
std::string Quoted(const std::string& text);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_COMMON_LIST_FAULT_H_
