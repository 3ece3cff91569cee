#include "common/tool_error.h"

#include <utility>

#include "common/list_fault.h"
#include "common/printable_text.h"

namespace qm::tool {
namespace {

// The first place that is set wins: a line above 0, then a record of 0 or more, then the file
// alone. Record 3 at byte 120 of A.ADI begins with "A.ADI: record 3, byte 120: ".
std::string Worded(const std::string& file, int line, int record, uint64_t byte,
                   const std::string& message, const std::string& fix) {
  std::string text;
  if (line > 0) {
    text = file + ":" + std::to_string(line) + ": ";
  } else if (record >= 0) {
    text = file + ": " +
           (record == 0 ? std::string("header") : "record " + std::to_string(record)) + ", byte " +
           std::to_string(byte) + ": ";
  } else if (!file.empty()) {
    text = file + ": ";
  }
  text += message;
  if (!fix.empty()) text += "; " + fix;
  // Files and messages quote what anyone may have written.
  return PrintableText(text);
}

}  // namespace

// The base class is initialized first, so Worded reads the strings before the members move them
// away.
ToolError::ToolError(FaultKind kind, std::string file, int line, int record, uint64_t byte,
                     std::string message, std::string fix)
    : std::runtime_error(Worded(file, line, record, byte, message, fix)),
      kind_(kind),
      file_(std::move(file)),
      line_(line),
      record_(record),
      byte_(byte),
      message_(std::move(message)),
      fix_(std::move(fix)) {}

ToolError::ToolError(FaultKind kind, std::string file, std::string message, std::string fix)
    : ToolError(kind, std::move(file), 0, -1, 0, std::move(message), std::move(fix)) {}

ToolError ToolError::AtLine(std::string file, int line, std::string message, std::string fix) {
  return ToolError(FaultKind::kLine, std::move(file), line, -1, 0, std::move(message),
                   std::move(fix));
}

ToolError ToolError::AtRecord(std::string file, int record, uint64_t byte, std::string message,
                              std::string fix) {
  return ToolError(FaultKind::kRecord, std::move(file), 0, record, byte, std::move(message),
                   std::move(fix));
}

ToolError ToolError::Noting(const std::string& note) const {
  return ToolError(kind_, file_, line_, record_, byte_, message_,
                   fix_.empty() ? note : fix_ + "; " + note);
}

int ReportFailure(const std::exception_ptr& error, ExitPolicy policy, std::ostream& errors) {
  // A ToolError is a std::exception too, so its handler must stand before the general one, or its
  // kind and place would be lost.
  try {
    std::rethrow_exception(error);
  } catch (const ToolError& fault) {
    // A fault of a whole file says which program found it; a located one keeps the form that
    // editors jump to.
    bool located = fault.Line() > 0 || fault.Record() >= 0;
    errors << (located ? "" : "qmtool: ") << fault.what() << "\n";
    return fault.Kind() == FaultKind::kUsage ? kExitUsage : FailureStatus(policy);
  } catch (const ListError& faults) {
    // A list's faults stop a command before it writes; one that did something else says so.
    bool closed = !faults.Speaker().empty() || !faults.Outcome().empty();
    ReportListError(closed ? faults : faults.NothingWritten(), errors);
  } catch (const std::exception& other) {
    // Worded has already passed a ToolError's text through PrintableText; the text of other
    // exceptions goes through it here.
    errors << PrintableText("qmtool: " + std::string(other.what())) << "\n";
  }
  return FailureStatus(policy);
}

}  // namespace qm::tool
