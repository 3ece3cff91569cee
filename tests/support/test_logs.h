#ifndef QM170_TOOLS_QMTOOL_TEST_LOGS_H_
#define QM170_TOOLS_QMTOOL_TEST_LOGS_H_

// For the log commands' tests: a data file built from a route list and opened in memory, as
// the readers open it, and logs read from memory.

#include <algorithm>
#include <limits>
#include <string>

#include "common/data_file.h"
#include "datafile/file_system.h"
#include "list/builder.h"
#include "logs/adif_reader.h"

namespace qm::tool::test {

// A route list with a route of each meaning, of three issues, for the log commands' tests.
inline constexpr const char* kLogRouteList =
    "date 170 = 15 DEC 26\n"
    "date 160 = 15 FEB 26\n"
    "date 150 = 15 APR 25\n"
    "K1ABC    via W2XYZ\n"
    "K1ABC    issue 160 via *N4DXM\n"
    "K1ABC    issue 150 via BUREAU\n"
    "OLD1AB   issue 160 via W9OLD\n"
    "9M2TZ    via *DL2BRV or direct\n"
    "5R8ZZ    via DIRECT ONLY\n"
    "5R8ZZ    not F6BAD\n"
    "C6AXX    not K2FAKE\n"
    "C6AXX    via *N4DXM\n"
    "JY9ZZ    via H\n"
    "W2XYZ/P  via H\n"
    "3D2HC    via H\n"
    "3D2HC    via W9MGR\n"
    "T0PIR    via PIRATE\n"
    "ZL9CB    via CALLBOOK(98CB)\n"
    "HELP     file HELP.TXT\n"
    "*N4DXM   via Box 44, Sample Falls\n"
    "*DL2BRV  via Postfach 12, Musterdorf\n";

class RouteDataInMemory {
 public:
  explicit RouteDataInMemory(const std::string& list = kLogRouteList) {
    files_.Add("QM170.OVL", BuildDataFile(ParseRouteList(list, "list")));
    issue_ = StartOn(files_, "QM170.OVL");
  }
  RouteData Data() { return RouteData{files_, issue_}; }

 private:
  MemoryFileSystem files_;
  IssueState issue_;
};

// The log `text` handed out at most `step` bytes at a time, so that records and tags can
// straddle the boundaries between reads.
inline AdifReader::Source SourceOf(std::string text,
                                   size_t step = std::numeric_limits<size_t>::max()) {
  return [text = std::move(text), step, at = size_t{0}](char* buffer, size_t size) mutable {
    size_t n = std::min({size, step, text.size() - at});
    std::copy_n(text.data() + at, n, buffer);
    at += n;
    return n;
  };
}

}  // namespace qm::tool::test

#endif  // QM170_TOOLS_QMTOOL_TEST_LOGS_H_
