#ifndef QM170_TOOLS_QMTOOL_LIST_GENERATOR_H_
#define QM170_TOOLS_QMTOOL_LIST_GENERATOR_H_

#include <cstdint>
#include <string>
#include <vector>

#include "list/text_files.h"

namespace qm::tool {

// A synthetic route list that fills the whole index (20359 index records): callsigns over many
// prefixes, managers, routes of older issues, "*" references and their entries. The same seed
// gives the same text on every machine.
std::string GenerateRouteList(uint32_t seed);

// The text files that every generated list names: HELP.TXT, KIP.TXT and DOR.TXT, as synthetic
// as the list.
std::vector<NewTextFile> GeneratedTextFiles();

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LIST_GENERATOR_H_
