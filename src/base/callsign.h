#ifndef QM170_BASE_CALLSIGN_H_
#define QM170_BASE_CALLSIGN_H_

// Callsigns as route lists and manager lists write them.

#include <string>
#include <string_view>

namespace qm {

// A callsign as manager lists and route lists hold it: 3 to 11 upper-case letters, digits and
// "/", with at least one letter and one digit, no "/" at either end and no two in a row.
bool IsCallsign(std::string_view text);

// The home call of a call: without a portable prefix or suffix, i.e. its longest part between
// "/" (the first of equal ones). "VP2E/K1ABC", "K1ABC/P" and "K1ABC" all give "K1ABC".
std::string HomeCallOf(std::string_view call);

}  // namespace qm

#endif  // QM170_BASE_CALLSIGN_H_
