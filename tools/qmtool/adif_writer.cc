/*
 * Appends an ADIF field, whose length is counted in bytes, not characters.
 */
#include "adif_writer.h"

namespace qm::tool {

void AppendField(std::string& out, std::string_view name, std::string_view value) {
  out += '<';
  out += name;
  out += ':';
  out += std::to_string(value.size());
  out += '>';
  out += value;
}

}  // namespace qm::tool
