#ifndef QM170_TOOLS_QMTOOL_LOOKUP_COMMAND_H_
#define QM170_TOOLS_QMTOOL_LOOKUP_COMMAND_H_

#include <string>
#include <vector>

#include "lookup/call_lookup.h"
#include "lookup/lookup_state.h"

namespace qm::tool {

// Looks `call` up as qm170 looks up a typed query: its routes, then the references they name,
// followed as qm170 follows them (last named first, nine pending at most, each reference once
// per call, which ends cycles of references). `call` is trimmed and upper-cased first, as
// QueryOfCall does; the builder's start and end entries are not found.
CallAnswer LookUpCall(const RouteData& data, const std::string& call);

// The answers as text for people and grep: one block per call, one route a line.
std::string PrintAnswers(const std::vector<CallAnswer>& answers);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LOOKUP_COMMAND_H_
