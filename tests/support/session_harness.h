#ifndef QM170_TESTS_SESSION_HARNESS_H_
#define QM170_TESTS_SESSION_HARNESS_H_

#include <map>
#include <string>
#include <vector>

#include "console/console.h"
#include "datafile/file_system.h"
#include "datafile/memory_file_system.h"
#include "main/session.h"
#include "support/memory_devices.h"

namespace qm::test {

// The outcome of one in-process run: what a redirected stdout received, and the exit status.
struct RunResult {
  std::string output;
  int status;
};

// Runs the whole program in-process on `data_file` (as QM170.OVL, QSLMAP empty) with
// redirected input and output. `text_files` are put beside it.
inline RunResult RunInMemory(const std::vector<uint8_t>& data_file, const std::string& arguments,
                             const std::string& input,
                             const std::map<std::string, std::string>& text_files = {}) {
  MemoryFileSystem files;
  files.Add("QM170.OVL", data_file);
  for (const auto& [name, bytes] : text_files) files.Add(name, bytes);
  MemoryOutput output;
  MemoryInput keyboard(input);
  Console console(output, keyboard);
  int status = RunProgram(console, files, "", arguments);
  return {output.text(), status};
}

// Turns "\n" into the CR LF of redirected output, so expected transcripts read as text.
inline std::string Crlf(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

}  // namespace qm::test

#endif  // QM170_TESTS_SESSION_HARNESS_H_
