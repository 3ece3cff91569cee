// The ADIF reader on any bytes, strict and lenient, read in pieces of any size: a strict reading
// ends only with its own error, a lenient one only at a bound (an input shorter than
// kMostAdifFields fields "<A:0>" meets none), and the records and the text after them are the
// input's bytes, in order, every field lying inside its record. A reading of the whole input at
// once, which takes the common tags by the reader's short way, gives what one in small pieces
// gives, which takes them mostly by the long way: the same records, fields, repairs, notes and
// error.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "logs/adif_reader.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

struct Reading {
  std::string joined;  // the records' bytes and the rest
  std::string told;    // all else the reading gave
  bool failed = false;
  bool repairable = false;
};

Reading ReadAll(std::string_view log, size_t step, bool lenient) {
  Reading reading;
  size_t at = 0;
  auto repairs = [&reading](const qm::tool::AdifRepair& repair) {
    reading.told += "repair " + std::to_string(repair.Record) + "@" +
                    std::to_string(repair.Offset) + repair.What + "x" +
                    std::to_string(repair.Count) + "\n";
  };
  auto notes = [&reading](const qm::tool::AdifNote& note) {
    reading.told += "note " + std::to_string(note.Offset) + note.What + "\n";
  };
  qm::tool::AdifReader reader(
      [&](char* buffer, size_t size) {
        size_t n = std::min({size, step, log.size() - at});
        std::copy_n(log.data() + at, n, buffer);
        at += n;
        return n;
      },
      lenient ? qm::tool::AdifReader::RepairReport(repairs) : nullptr, notes);
  qm::tool::AdifRecord record;
  try {
    while (reader.Next(record)) {
      if (record.Offset != reading.joined.size()) Fail("a record's offset is not where it lies");
      reading.told += "record " + std::to_string(record.Number) + (record.Header ? "h" : "") +
                      (record.EndMissing ? "m" : "") + std::to_string(record.EndTag) + "\n";
      for (const qm::tool::AdifField& field : record.Fields) {
        if (field.Begin >= field.End || field.End > record.EndTag)
          Fail("a field outside its record");
        if (record.Bytes.substr(field.End - field.Value.size(), field.Value.size()) != field.Value)
          Fail("a field's value is not where it lies");
        reading.told += std::string(field.Name) + ":" + std::string(field.Type) + "@" +
                        std::to_string(field.Begin) + "-" + std::to_string(field.End) +
                        (field.Repaired ? "r" : "") + "\n";
      }
      reading.joined += record.Bytes;
    }
    reading.joined += reader.Rest();
  } catch (const qm::tool::AdifError& error) {
    reading.failed = true;
    reading.repairable = error.lenient_repairs();
    reading.told += error.what();
  }
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t step = 1 + data[0] % 64;
  std::string_view log(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (bool lenient : {false, true}) {
    Reading pieces = ReadAll(log, step, lenient);
    Reading whole = ReadAll(log, std::numeric_limits<size_t>::max(), lenient);
    if (pieces.told != whole.told || pieces.failed != whole.failed)
      Fail("a reading in pieces and one of the whole input differ");
    if (!pieces.failed && pieces.joined != log) Fail("a reading lost bytes");
    if (lenient && pieces.failed &&
        (pieces.repairable || log.size() <= 5 * qm::tool::kMostAdifFields))
      Fail("a lenient reading stopped short of the bounds");
  }
  return 0;
}
