// qmtool: builds, dumps and checks the route data files of qm170.
//
// Exit status: 0 when the command did its work (and check found the file sound), 1 when it
// failed or check found problems, 2 when the command line is wrong.

#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

#include "atomic_file.h"
#include "builder.h"
#include "check.h"
#include "dump.h"
#include "generator.h"

namespace qm::tool {
namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

// What the commands take from the command line.
struct Arguments {
  std::string Input;
  std::string Output;
  uint32_t Seed = 1;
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
  if (arguments.Output.empty()) {
    std::cout << text;
  } else {
    WriteFileAtomically(arguments.Output, text);
  }
}

int Build(const Arguments& arguments) {
  std::string text = ReadWholeFile(arguments.Input);
  std::vector<uint8_t> bytes = BuildDataFile(ParseRouteList(text, arguments.Input));
  WriteFileAtomically(arguments.Output,
                      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return 0;
}

void BuildOptions(CLI::App& command, Arguments& arguments) {
  command.add_option("LIST", arguments.Input, "the route list to build from")->required();
  command.add_option("-o,--output", arguments.Output, "the data file to write, e.g. QM170.OVL")
      ->required();
}

int Dump(const Arguments& arguments) {
  MemoryFileSystem files = FilesWith(arguments.Input);
  Emit(arguments, PrintRouteList(DumpDataFile(files, arguments.Input)));
  return 0;
}

int Check(const Arguments& arguments) {
  MemoryFileSystem files = FilesWith(arguments.Input);
  std::vector<std::string> problems = CheckDataFile(files, arguments.Input);
  for (const std::string& problem : problems)
    std::cout << arguments.Input << ": " << problem << "\n";
  return problems.empty() ? 0 : kFailed;
}

int Generate(const Arguments& arguments) {
  Emit(arguments, GenerateRouteList(arguments.Seed));
  return 0;
}

void FileOption(CLI::App& command, Arguments& arguments) {
  command.add_option("FILE", arguments.Input, "the data file, e.g. QM170.OVL")->required();
}

void DumpOptions(CLI::App& command, Arguments& arguments) {
  FileOption(command, arguments);
  command.add_option("-o,--output", arguments.Output, "the route list to write (default: stdout)");
}

void GenerateOptions(CLI::App& command, Arguments& arguments) {
  command.add_option("--seed", arguments.Seed, "the seed; the same seed gives the same list")
      ->capture_default_str();
  command.add_option("-o,--output", arguments.Output, "the route list to write (default: stdout)");
}

// One sub-command: its name, its one-line help, its options and what it does.
struct Command {
  const char* Name;
  const char* Help;
  void (*AddOptions)(CLI::App&, Arguments&);
  int (*Run)(const Arguments&);
};

const Command kCommands[] = {
    {"build", "build a data file from a route list", BuildOptions, Build},
    {"dump", "print a data file as a route list", DumpOptions, Dump},
    {"check", "list every problem of a data file; exit 1 if there is any", FileOption, Check},
    {"generate", "print a full-size synthetic route list", GenerateOptions, Generate},
};

int Main(int argc, char** argv) {
  CLI::App app("qmtool: builds, dumps and checks the route data files of qm170.", "qmtool");
  app.footer(
      "Exit status: 0 done (check: the file is sound), 1 failed (check: problems found), 2 wrong "
      "command line.\n");
  app.require_subcommand(1);
  Arguments arguments;
  const Command* chosen = nullptr;
  for (const Command& command : kCommands) {
    CLI::App* sub = app.add_subcommand(command.Name, command.Help);
    command.AddOptions(*sub, arguments);
    sub->callback([&chosen, &command] { chosen = &command; });
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    int status = app.exit(error);
    return status == 0 ? 0 : kUsage;
  }
  try {
    return chosen->Run(arguments);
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
