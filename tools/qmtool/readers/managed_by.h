#ifndef QM170_TOOLS_QMTOOL_MANAGED_BY_H_
#define QM170_TOOLS_QMTOOL_MANAGED_BY_H_

#include <string>
#include <string_view>
#include <vector>

#include "lookup/lookup_state.h"
#include "lookup/route.h"

namespace qm::tool {

// How a route names the manager's call.
enum class Naming {
  kManager,    // a route to the call itself
  kReference,  // a "*CALL" reference, alone or within a text
  kHomeCall,   // "Home Call" on a key whose home call is the call
  kNotVia,     // a NOT-via route: the station does not use this call
};

// "manager", "reference", "home", "not-via".
std::string_view NamingName(Naming naming);

// One route of a key that names the call.
struct NamingRoute {
  Naming How;
  qm::Route Route;
};

// A key with the routes that name the call, in qm170's order.
struct ManagedKey {
  std::string Key;
  std::vector<NamingRoute> Routes;
};

// What the index says of one manager's call.
struct ManagedBy {
  std::string Call;                // upper-cased
  std::vector<ManagedKey> Keys;    // keys whose routes name the call as manager or home call
  std::vector<ManagedKey> NotVia;  // keys with a NOT-via route for the call: warnings
  bool ReferenceMissing = false;   // routes name "*CALL", which the index lacks
};

// Every key of the index whose routes name `call`, read in one pass over the index.
ManagedBy FindManagedBy(const RouteData& data, const std::string& call);

// The result as text: one route a line, the NOT-via routes apart after them.
std::string PrintManagedBy(const ManagedBy& managed);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_MANAGED_BY_H_
