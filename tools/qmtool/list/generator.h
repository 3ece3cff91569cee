#ifndef QM170_TOOLS_QMTOOL_GENERATOR_H_
#define QM170_TOOLS_QMTOOL_GENERATOR_H_

#include <cstdint>
#include <string>

namespace qm::tool {

// A synthetic route list that fills the whole index (20359 index records): callsigns over many
// prefixes, managers, routes of older issues, "*" references and their entries. The same seed
// gives the same text on every machine.
std::string GenerateRouteList(uint32_t seed);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_GENERATOR_H_
