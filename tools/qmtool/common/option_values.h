#ifndef QM170_TOOLS_QMTOOL_COMMON_OPTION_VALUES_H_
#define QM170_TOOLS_QMTOOL_COMMON_OPTION_VALUES_H_

#include <CLI/CLI.hpp>
#include <string>

namespace qm::tool {

// Refuses an empty value: `-o ''` names no file, and taking it as the option left out would
// do something the user did not ask for (write to standard output, read the data file that
// QSLMAP names).
inline CLI::Validator NonEmptyValue() {
  return CLI::Validator(
      [](const std::string& value) {
        return value.empty() ? std::string("an empty value names nothing: give one") : "";
      },
      "");
}

// Gives every option of `command` that takes a value the check above. Called once the
// command's options are all added, so that none is left without it.
inline void RefuseEmptyValues(CLI::App& command) {
  for (CLI::Option* option : command.get_options()) {
    if (!option->get_positional() && option->get_type_size_max() > 0)
      option->check(NonEmptyValue());
  }
}

// An argument or option naming a file that the command cannot run without.
inline CLI::Option* RequiredFile(CLI::App& command, const std::string& name, std::string& path,
                                 const std::string& help) {
  return command.add_option(name, path, help)->required()->type_name("FILE");
}

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_COMMON_OPTION_VALUES_H_
