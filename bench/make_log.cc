// Writes a synthetic ADIF log to standard output for the log commands' benchmarks:
//   qm_make_log CALLS_FILE QSOS [SEED [short]]
// CALLS_FILE holds the listed calls the stations are drawn from, one a line; "short" makes the
// log of short QSOs, nine fields each, instead of the full ones.

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "common/streamed_output.h"
#include "support/log_generator.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: qm_make_log CALLS_FILE QSOS [SEED [short]]\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::vector<std::string> calls;
  for (std::string call; std::getline(in, call);) {
    if (!call.empty()) calls.push_back(call);
  }
  try {
    qm::tool::StreamedOutput out;
    uint32_t seed = argc > 3 ? static_cast<uint32_t>(std::stoul(argv[3])) : 1;
    if (argc > 4 && std::string(argv[4]) == "short") {
      qm::tool::GenerateShortLog(seed, std::stoul(argv[2]), calls, out);
    } else {
      qm::tool::GenerateLog(seed, std::stoul(argv[2]), calls, out);
    }
    out.Flush();
  } catch (const std::exception& error) {
    std::cerr << "qm_make_log: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
