// qmtool: builds, dumps and checks the route data files of qm170.
//
// Exit status: 0 when the command did its work (and check found the file sound), 1 when it
// failed or check found problems, 2 when the command line is wrong. The readers (lookup,
// managed-by, find) tell found from not found: read_commands.h.

#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

#include "atomic_file.h"
#include "builder.h"
#include "check.h"
#include "dump.h"
#include "generator.h"
#include "read_commands.h"

namespace qm::tool {
namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

// What the commands take from the command line.
struct Arguments {
  std::string input;
  std::string output;
  uint32_t seed = 1;
  ReaderArguments Reader;
};

// The file's bytes through the same file system interface the program reads with; a file that
// is not there is an error here, not an empty data file.
MemoryFileSystem FilesWith(const std::string& path) {
  MemoryFileSystem files;
  files.Add(path, ReadWholeFile(path));
  return files;
}

// Writes `text` to the output file, or to standard output when none is named.
void Emit(const Arguments& arguments, const std::string& text) {
  if (arguments.output.empty()) {
    std::cout << text;
  } else {
    WriteFileAtomically(arguments.output, text);
  }
}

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

int Dump(const Arguments& arguments) {
  MemoryFileSystem files = FilesWith(arguments.input);
  Emit(arguments, PrintRouteList(DumpDataFile(files, arguments.input)));
  return 0;
}

int Check(const Arguments& arguments) {
  MemoryFileSystem files = FilesWith(arguments.input);
  std::vector<std::string> problems = CheckDataFile(files, arguments.input);
  for (const std::string& problem : problems)
    std::cout << arguments.input << ": " << problem << "\n";
  return problems.empty() ? 0 : kFailed;
}

int Generate(const Arguments& arguments) {
  Emit(arguments, GenerateRouteList(arguments.seed));
  return 0;
}

void FileOption(CLI::App& command, Arguments& arguments) {
  command.add_option("FILE", arguments.input, "the data file, e.g. QM170.OVL")->required();
}

void DumpOptions(CLI::App& command, Arguments& arguments) {
  FileOption(command, arguments);
  command.add_option("-o,--output", arguments.output, "the route list to write (default: stdout)");
}

void GenerateOptions(CLI::App& command, Arguments& arguments) {
  command.add_option("--seed", arguments.seed, "the seed; the same seed gives the same list")
      ->capture_default_str();
  command.add_option("-o,--output", arguments.output, "the route list to write (default: stdout)");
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
    {"dump", "print a data file as a route list", DumpOptions, Dump},
    {"check", "list every problem of a data file; exit 1 if there is any", FileOption, Check},
    {"generate", "print a full-size synthetic route list", GenerateOptions, Generate},
    {"lookup", "show every route of each call as qm170 would, and its follow-ups",
     [](CLI::App& c, Arguments& a) { LookupOptions(c, a.Reader); },
     [](const Arguments& a) { return LookupCommand(a.Reader); }},
    {"managed-by", "list the keys whose routes name a call as their manager or home call",
     [](CLI::App& c, Arguments& a) { ManagedByOptions(c, a.Reader); },
     [](const Arguments& a) { return ManagedByCommand(a.Reader); }},
    {"find", "list the keys that match a pattern with * and ?",
     [](CLI::App& c, Arguments& a) { FindOptions(c, a.Reader); },
     [](const Arguments& a) { return FindCommand(a.Reader); }},
};

int Main(int argc, char** argv) {
  if (std::optional<ReaderArguments> lookup = PlainLookupArguments(argc, argv))
    return LookupCommand(*lookup);
  CLI::App app("qmtool: builds, dumps and checks the route data files of qm170.", "qmtool");
  app.footer(
      "Exit status: 0 done (check: the file is sound), 1 failed (check: problems found), 2 wrong "
      "command line.\n");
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

// Main reports every failure of a command itself; what could escape is running out of memory.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  return qm::tool::Main(argc, argv);
}
