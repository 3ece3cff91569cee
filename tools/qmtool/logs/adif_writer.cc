/*
 * Fields are appended to the caller's string, while the gap comes back as a view into the record's
 * bytes, good only as long as they are.
 */
#include "logs/adif_writer.h"

namespace qm::tool {

void AppendTag(std::string& out, std::string_view name, size_t length, std::string_view type) {
  out += '<';
  out += name;
  out += ':';
  out += std::to_string(length);
  if (!type.empty()) {
    out += ':';
    out += type;
  }
  out += '>';
}

void AppendField(std::string& out, std::string_view name, std::string_view value,
                 std::string_view type) {
  AppendTag(out, name, value.size(), type);
  out += value;
}

std::string_view GapBeforeEnd(const AdifRecord& record) {
  // Blanks inside the last value are not layout: "<CALL:2>A <EOR>" has an empty gap.
  size_t floor = record.Fields.empty() ? 0 : record.Fields.back().End;
  size_t at = record.EndTag;
  while (at > floor && IsLayoutBlank(record.Bytes[at - 1])) --at;
  return record.Bytes.substr(at, record.EndTag - at);
}

}  // namespace qm::tool
