// Writes a synthetic ADIF log to standard output for the log commands' benchmarks:
//   qm_make_log CALLS_FILE QSOS [SEED]
// CALLS_FILE holds the listed calls the stations are drawn from, one a line.

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "common/streamed_output.h"
#include "support/log_generator.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: qm_make_log CALLS_FILE QSOS [SEED]\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::vector<std::string> calls;
  for (std::string call; std::getline(in, call);) {
    if (!call.empty()) calls.push_back(call);
  }
  try {
    qm::tool::StreamedOutput out;
    qm::tool::GenerateLog(argc > 3 ? static_cast<uint32_t>(std::stoul(argv[3])) : 1,
                          std::stoul(argv[2]), calls, out);
    out.Flush();
  } catch (const std::exception& error) {
    std::cerr << "qm_make_log: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
