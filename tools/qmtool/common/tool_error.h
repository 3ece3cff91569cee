#ifndef QM170_TOOLS_QMTOOL_COMMON_TOOL_ERROR_H_
#define QM170_TOOLS_QMTOOL_COMMON_TOOL_ERROR_H_

#include <cstdint>
#include <exception>
#include <ostream>
#include <stdexcept>
#include <string>

#include "common/exit_status.h"

namespace qm::tool {

// What kind of fault ended a command. The kind decides the form of the message, and, with the
// policy of the command's row in the table, the exit status.
enum class FaultKind {
  kUsage,    // the command line asks for what cannot be done: a wrong command line, status 2
  kFile,     // a whole file cannot be used: missing, no regular file, unreadable, not a data file
  kDamaged,  // the data file's bytes do not decode where a command read them
  kLine,     // a fault at a line of a text file
  kRecord,   // a fault at a record of an ADIF log
  kOutput,   // output that cannot be written
  kService,  // a server that cannot start: its address cannot be listened on
};

// The one failure of a command: what kind of fault, the file, where in it, what is wrong and
// how to put it right. what() words it, in one of three forms:
//   FILE: message; fix                    a fault of a whole file (or "message; fix": of none)
//   FILE:LINE: message; fix               a fault at a line, as a compiler writes it
//   FILE: record N, byte M: message; fix  a fault in an ADIF log
// ReportFailure puts "qmtool: " before the first form, as the command's own report.
class ToolError : public std::runtime_error {
 public:
  // A fault of the whole of `file` (empty: of no file).
  ToolError(FaultKind kind, std::string file, std::string message, std::string fix = {});
  static ToolError AtLine(std::string file, int line, std::string message, std::string fix = {});
  // `record` 0 is the log's header; `byte` counts from the start of the log.
  static ToolError AtRecord(std::string file, int record, uint64_t byte, std::string message,
                            std::string fix = {});

  FaultKind Kind() const { return kind_; }
  const std::string& File() const { return file_; }
  int Line() const { return line_; }      // 0: none
  int Record() const { return record_; }  // -1: none
  uint64_t Byte() const { return byte_; }
  const std::string& Message() const { return message_; }
  const std::string& Fix() const { return fix_; }

  // The same fault with `note` added to what the user is told after the fix, such as what the
  // command left undone.
  ToolError Noting(const std::string& note) const;

 private:
  ToolError(FaultKind kind, std::string file, int line, int record, uint64_t byte,
            std::string message, std::string fix);

  FaultKind kind_;
  std::string file_;
  int line_;
  int record_;
  uint64_t byte_;
  std::string message_;
  std::string fix_;
};

// Writes the failure `error` to `errors` as every command words it and returns the exit status
// it takes under `policy`: a wrong command line is 2 whatever the command. `error` is what a
// command threw: a ToolError, a ListError, or any other exception (worded as a fault of no file).
int ReportFailure(const std::exception_ptr& error, ExitPolicy policy, std::ostream& errors);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_COMMON_TOOL_ERROR_H_
