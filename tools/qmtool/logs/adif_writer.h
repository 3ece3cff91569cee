#ifndef QM170_TOOLS_QMTOOL_LOGS_ADIF_WRITER_H_
#define QM170_TOOLS_QMTOOL_LOGS_ADIF_WRITER_H_

// What writes a log: fields in the tagged form, and where the bytes go.

#include <string>
#include <string_view>

#include "common/byte_sink.h"
#include "logs/adif_reader.h"

namespace qm::tool {

// Appends the tag "<NAME:LENGTH>", or "<NAME:LENGTH:TYPE>" with a type indicator.
void AppendTag(std::string& out, std::string_view name, size_t length, std::string_view type = {});

// Appends the field "<NAME:LENGTH>VALUE", its length counted in bytes as ADIF counts it.
void AppendField(std::string& out, std::string_view name, std::string_view value,
                 std::string_view type = {});

// The blanks and line ends just before the record's end tag: what separates the fields added
// there, so that they follow the record's own layout.
std::string_view GapBeforeEnd(const AdifRecord& record);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LOGS_ADIF_WRITER_H_
