#include "common/command_io.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "common/tool_error.h"
#include "lookup/issue_load.h"

namespace qm::tool {
namespace {

std::string QslMapOfTheEnvironment() {
  const char* qslmap = std::getenv("QSLMAP");
  return qslmap ? qslmap : "";
}

}  // namespace

std::string CommandIo::DataFilePath(const std::string& data_option) const {
  if (!data_option.empty()) return data_option;
  return DataFilePathIn(qslmap_, ServedIssue);
}

ProcessIo::ProcessIo() : CommandIo(QslMapOfTheEnvironment()) {}

std::istream& ProcessIo::In() { return std::cin; }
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
