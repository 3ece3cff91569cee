#ifndef QM170_LOOKUP_CALL_LOOKUP_H_
#define QM170_LOOKUP_CALL_LOOKUP_H_

// A call looked up with its follow-ups, as one answer: for readers that answer for many calls.

#include <string>
#include <vector>

#include "lookup/route_walk.h"

namespace qm {

// Everything looked up for one key: its routes, then the references they name, in the order
// qm170 follows them.
struct CallAnswer {
  std::string Key;  // the key looked up: the call, or a reference such as "*W3ABC"
  bool Found = false;
  std::vector<Route> Routes;          // in the walk's order
  std::vector<CallAnswer> FollowUps;  // only for the call itself
};

// Looks `key` up as qm170 looks up a typed query: its routes, then the references they name,
// followed as qm170 follows them (last named first, nine pending at most, each reference once
// per call, which ends cycles of references). The walk keeps its cursor from one look-up to the
// next, as in one of qm170's runs.
CallAnswer LookUpWithFollowUps(RouteWalk& walk, const std::string& key);

}  // namespace qm

#endif  // QM170_LOOKUP_CALL_LOOKUP_H_
