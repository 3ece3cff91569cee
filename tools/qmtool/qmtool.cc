// qmtool: builds, dumps and checks the route data files of qm170.
//
// Exit status: 0 when the command did its work (and check found the file sound), 1 when it
// failed or check found problems, 2 when the command line is wrong.

#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

#include "atomic_file.h"
#include "builder.h"

namespace qm::tool {
namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

// What the commands take from the command line.
struct Arguments {
  std::string input;
  std::string output;
};

int Build(const Arguments& arguments) {
  std::string text = ReadWholeFile(arguments.input);
  std::vector<uint8_t> bytes = BuildDataFile(ParseRouteList(text, arguments.input));
  WriteFileAtomically(arguments.output,
                      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return 0;
}

void BuildOptions(CLI::App& command, Arguments& arguments) {
  command.add_option("LIST", arguments.input, "the route list to build from")->required();
  command.add_option("-o,--output", arguments.output, "the data file to write, e.g. QM170.OVL")
      ->required();
}

// One sub-command: its name, its one-line help, its options and what it does.
struct Command {
  const char* name;
  const char* help;
  void (*add_options)(CLI::App&, Arguments&);
  int (*run)(const Arguments&);
};

const Command kCommands[] = {
    {"build", "build a data file from a route list", BuildOptions, Build},
};

int Main(int argc, char** argv) {
  CLI::App app("qmtool: builds, dumps and checks the route data files of qm170.", "qmtool");
  app.footer(
      "Exit status: 0 done (check: the file is sound), 1 failed (check: problems found), 2 wrong "
      "command line.");
  app.require_subcommand(1);
  Arguments arguments;
  const Command* chosen = nullptr;
  for (const Command& command : kCommands) {
    CLI::App* sub = app.add_subcommand(command.name, command.help);
    command.add_options(*sub, arguments);
    sub->callback([&chosen, &command] { chosen = &command; });
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    int status = app.exit(error);
    return status == 0 ? 0 : kUsage;
  }
  try {
    return chosen->run(arguments);
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return kFailed;
  }
}

}  // namespace
}  // namespace qm::tool

int main(int argc, char** argv) { return qm::tool::Main(argc, argv); }
