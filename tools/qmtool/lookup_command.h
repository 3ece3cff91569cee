#ifndef QM170_TOOLS_QMTOOL_LOOKUP_COMMAND_H_
#define QM170_TOOLS_QMTOOL_LOOKUP_COMMAND_H_

#include <string>
#include <vector>

#include "lookup/call_lookup.h"
#include "lookup/lookup_state.h"

namespace qm::tool {

// Looks `call` up as qm170 looks up a typed query, with the references its routes name (see
// LookUpWithFollowUps). `call` is upper-cased first.
CallAnswer LookUpCall(const RouteData& data, const std::string& call);

// The answers as text for people and grep: one block per call, one route a line.
std::string PrintAnswers(const std::vector<CallAnswer>& answers);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LOOKUP_COMMAND_H_
