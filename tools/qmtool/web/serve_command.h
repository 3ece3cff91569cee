#ifndef QM170_TOOLS_QMTOOL_WEB_SERVE_COMMAND_H_
#define QM170_TOOLS_QMTOOL_WEB_SERVE_COMMAND_H_

#include <CLI/CLI.hpp>
#include <string>

#include "common/command_io.h"

namespace qm::tool {

// `qmtool serve`: the web page and the JSON API over one data file (docs/http.md).
struct ServeArguments {
  std::string Listen = "127.0.0.1:8170";  // ADDRESS:PORT; port 0 picks a free one
  std::string DataFile;                   // --data; empty: where qm170 looks
  std::string SampleFile;                 // --sample: served until DataFile loads; empty: none
  size_t MaxConnections = 512;            // more are answered 503
  bool Quiet = false;                     // no line per request
};

extern const char* const kServeDetails;

void ServeOptions(CLI::App& command, ServeArguments& arguments);

// Serves until SIGTERM or SIGINT, naming the address on `io`'s standard output; returns 0 after
// a clean stop and throws ToolError, whose status is 2, when the data file does not load or the
// address cannot be listened on.
int RunServe(const ServeArguments& arguments, CommandIo& io);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_WEB_SERVE_COMMAND_H_
