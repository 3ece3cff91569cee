#include "common/command_io.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "common/atomic_file.h"
#include "common/tool_error.h"
#include "lookup/issue_load.h"

namespace qm::tool {
namespace {

std::string QslMapOfTheEnvironment() {
  const char* qslmap = std::getenv("QSLMAP");
  return qslmap ? qslmap : "";
}

}  // namespace

void WriteOutput(CommandIo& io, const std::string& path, std::string_view bytes) {
  WriteFileAtomically(path, bytes);
  io.Wrote(path);
}

std::string CommandIo::DataFilePath(const std::string& data_option) const {
  if (!data_option.empty()) return data_option;
  return DataFilePathIn(qslmap_, ServedIssue);
}

// Standard input flushes standard output before a read that would wait, so that a program
// that feeds a command one line at a time gets each answer before it writes the next.
ProcessIo::ProcessIo()
    : CommandIo(QslMapOfTheEnvironment()), in_buffer_(STDIN_FILENO, std::cout), in_(&in_buffer_) {}

std::istream& ProcessIo::In() { return in_; }
bool ProcessIo::InIsTerminal() const { return isatty(STDIN_FILENO) != 0; }
std::ostream& ProcessIo::Out() { return std::cout; }
std::ostream& ProcessIo::Errors() { return std::cerr; }

void ProcessIo::Finish() {
  try {
    out_bytes_.Flush();
  } catch (const std::exception& error) {
    throw ToolError(FaultKind::kOutput, "", error.what());
  }
}

}  // namespace qm::tool
