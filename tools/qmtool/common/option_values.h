#ifndef QM170_TOOLS_QMTOOL_OPTION_VALUES_H_
#define QM170_TOOLS_QMTOOL_OPTION_VALUES_H_

#include <CLI/CLI.hpp>
#include <string>

namespace qm::tool {

// Refuses an empty value: `-o ''` names no file, and taking it as the option left out would
// do something the user did not ask for.
inline CLI::Validator NonEmptyValue() {
  return CLI::Validator(
      [](const std::string& value) {
        return value.empty() ? std::string("an empty value names nothing: give one") : "";
      },
      "");
}

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_OPTION_VALUES_H_
