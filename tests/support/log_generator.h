#ifndef QM170_TESTS_SUPPORT_LOG_GENERATOR_H_
#define QM170_TESTS_SUPPORT_LOG_GENERATOR_H_

// Synthetic ADIF logs, for the tests that annotate whole logs and for the benchmarks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "logs/adif_writer.h"

namespace qm::tool {

// Writes a log of `qsos` QSOs to `out`, some 250 bytes each: the stations mostly `calls`, some
// with a portable prefix or suffix, the rest unlisted. The seed also picks the log's layout:
// with a header or none, LF or CR LF, upper or lower case names, one field per line or one QSO
// per line; some QSOs carry their own QSL_VIA, other programs' fields, UTF-8 names, type
// indicators, no date or no CALL. The same seed gives the same log on every machine.
void GenerateLog(uint32_t seed, size_t qsos, const std::vector<std::string>& calls, ByteSink& out);

// Writes a log of `qsos` short QSOs to `out`, as contest and digital-mode loggers write them:
// no header, nine fields on one line ending in CR LF, about 156 bytes each; one station in five
// from `calls`, the rest unlisted.
void GenerateShortLog(uint32_t seed, size_t qsos, const std::vector<std::string>& calls,
                      ByteSink& out);

}  // namespace qm::tool

#endif  // QM170_TESTS_SUPPORT_LOG_GENERATOR_H_
