// Whole sessions: a data file, a command line and standard input, run in-process. A run must
// end normally or with the program's own report; anything else aborts.
#include <cstdio>
#include <cstdlib>

#include "session_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qm::fuzz::SessionOutcome outcome =
      qm::fuzz::RunSession(qm::fuzz::ParseSessionInput(std::span(data, size)));
  std::string fault = qm::fuzz::CheckOutcome(outcome);
  if (!fault.empty()) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
