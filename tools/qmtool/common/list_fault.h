#ifndef QM170_TOOLS_QMTOOL_COMMON_LIST_FAULT_H_
#define QM170_TOOLS_QMTOOL_COMMON_LIST_FAULT_H_

#include <stdexcept>
#include <string>
#include <vector>

namespace qm::tool {

// One fault of a list a maintainer wrote: the line it stands on (0: the list as a whole) and a
// message that says what is wrong and what to write instead.
struct ListFault {
  int Line = 0;
  std::string Message;
};

// Faults in a list or in what it asks of the data file, kept as values in line order. what()
// holds one line per fault, each "file:line: message".
class ListError : public std::runtime_error {
 public:
  ListError(const std::string& file, int line, const std::string& message);
  ListError(const std::string& file, std::vector<ListFault> faults);

  const std::string& File() const { return file_; }
  const std::vector<ListFault>& Faults() const { return faults_; }
  size_t Count() const { return faults_.size(); }

 private:
  std::string file_;
  std::vector<ListFault> faults_;
};

// The "file:line: message" form of one fault; line 0 names the file alone.
std::string Located(const std::string& file, int line, const std::string& message);

// `text` in double quotes, as messages show a text.
std::string Quoted(const std::string& text);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_COMMON_LIST_FAULT_H_
