// The ADIF reader on any bytes, strict and lenient, read in pieces of any size: a strict reading
// ends only with its own error, a lenient one only at a bound (an input shorter than
// kMostAdifFields fields "<A:0>" meets none), and the records and the text after them are the
// input's bytes, in order, every field lying inside its record.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "logs/adif_reader.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// Reads `log` whole; returns its records' bytes and the rest, joined.
std::string ReadAll(std::string_view log, size_t step, bool lenient) {
  size_t at = 0;
  qm::tool::AdifReader reader(
      [&](char* buffer, size_t size) {
        size_t n = std::min({size, step, log.size() - at});
        std::copy_n(log.data() + at, n, buffer);
        at += n;
        return n;
      },
      lenient ? qm::tool::AdifReader::RepairReport([](const qm::tool::AdifRepair&) {}) : nullptr);
  std::string joined;
  qm::tool::AdifRecord record;
  while (reader.Next(record)) {
    if (record.Offset != joined.size()) Fail("a record's offset is not where it lies");
    for (const qm::tool::AdifField& field : record.Fields) {
      if (field.Begin >= field.End || field.End > record.EndTag) Fail("a field outside its record");
      if (record.Bytes.substr(field.End - field.Value.size(), field.Value.size()) != field.Value)
        Fail("a field's value is not where it lies");
    }
    joined += record.Bytes;
  }
  return joined + std::string(reader.Rest());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t step = 1 + data[0] % 64;
  std::string_view log(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    if (ReadAll(log, step, false) != log) Fail("a strict reading lost bytes");
  } catch (const qm::tool::AdifError&) {
  }
  try {
    if (ReadAll(log, step, true) != log) Fail("a lenient reading lost bytes");
  } catch (const qm::tool::AdifError& error) {
    if (error.lenient_repairs() || log.size() <= 5 * qm::tool::kMostAdifFields)
      Fail("a lenient reading stopped short of the bounds");
  }
  return 0;
}
