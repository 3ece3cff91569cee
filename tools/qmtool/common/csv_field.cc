/*
 * Appends one CSV field, scanning it first so that a value without special characters goes in
 * unchanged.
 */
#include "common/csv_field.h"

namespace qm::tool {

void AppendCsvField(std::string_view value, std::string& line) {
  if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
    line += value;
    return;
  }
  line += '"';
  for (char c : value) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

}  // namespace qm::tool
