// The contract every qmtool command keeps: a failure reads the same whichever command meets it,
// takes the status of its command's row, and a command run in-process on a CommandIo in memory
// does what the program does.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "list/builder.h"
#include "list/diff_command.h"
#include "list/list_commands.h"
#include "logs/log_commands.h"
#include "readers/read_commands.h"
#include "support/memory_io.h"
#include "support/process_harness.h"
#include "support/raw_image.h"
#include "support/temp_directory.h"
#include "support/test_logs.h"

namespace qm::test {
namespace {

using tool::ExitPolicy;

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Command(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) line += " " + argument;
  return line;
}

// One missing file, named to every command that reads one, reads the same, and each command's
// status is its row's.
TEST(QmtoolContractTest, AMissingFileReadsTheSameInEveryCommand) {
  TempDirectory directory;
  directory.Write("QM170.OVL",
                  tool::BuildDataFile(tool::ParseRouteList(tool::test::kLogRouteList, "list")));
  directory.Write("log.adi", "<CALL:5>K1ABC<QSO_DATE:8>20261220<EOR>\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  const std::vector<Case> cases = {
      {{"check", "nonexist"}, 1},
      {{"dump", "nonexist"}, 1},
      {{"export", "nonexist", "-o", "out.csv"}, 1},
      {{"build", "nonexist", "-o", "out.OVL"}, 1},
      {{"import", "nonexist", "-o", "out.routes"}, 1},
      {{"lookup", "--data", "nonexist", "K1ABC"}, 2},
      {{"managed-by", "--data", "nonexist", "W2XYZ"}, 2},
      {{"find", "--data", "nonexist", "K1*"}, 2},
      {{"annotate", "--data", "nonexist", "log.adi"}, 1},
      {{"annotate", "nonexist"}, 1},
      {{"cards", "--data", "nonexist", "log.adi"}, 1},
      {{"diff", "nonexist", "QM170.OVL"}, 2},
      {{"diff", "QM170.OVL", "nonexist"}, 2},
      {{"serve", "--data", "nonexist", "--listen", "127.0.0.1:0"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Command(c.arguments));
    ToolRun run = RunTool(QMTOOL_BINARY, c.arguments, directory.path().string(), "");
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, "qmtool: nonexist: No such file or directory\n");
    EXPECT_EQ(run.out, "");
  }
}

// serve fails with 2, as its help says, whatever stops it from starting.
TEST(QmtoolContractTest, ServeFailsWithTwo) {
  TempDirectory directory;
  directory.Write("QM170.OVL",
                  tool::BuildDataFile(tool::ParseRouteList(tool::test::kLogRouteList, "list")));
  // A port taken by a listener of the test's own.
  int taken = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(taken, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(listen(taken, 1), 0);
  ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"serve", "--listen", "nowhere"},
       "qmtool: --listen nowhere is no ADDRESS:PORT, as in 127.0.0.1:8170 or [::1]:8170\n"},
      {{"serve", "--listen", "127.0.0.1:" + port},
       "qmtool: cannot listen on 127.0.0.1:" + port + ": Address already in use\n"},
      {{"serve", "--data", "QM170.OVL", "--sample", "none.OVL", "--listen", "127.0.0.1:" + port},
       "qmtool: cannot listen on 127.0.0.1:" + port + ": Address already in use\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Command(c.arguments));
    ToolRun run =
        RunTool(QMTOOL_BINARY, c.arguments, directory.path().string(), directory.prefix());
    EXPECT_EQ(run.status, 2);
    // The list in service is named on standard error before the address is tried.
    ASSERT_GE(run.err.size(), c.err.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - c.err.size()), c.err);
  }
  close(taken);
}

// A data file whose bytes do not decode where a command reads them reads the same in every
// command that reads it, with where it is damaged and that check tells more.
TEST(QmtoolContractTest, ADamagedDataFileReadsTheSameInEveryReader) {
  TempDirectory directory;
  // K1ABC's entry lacks its route marker: a search for it or a read of the whole index meets it.
  // (annotate and cards take such a record for no entry, as a browse does, and never meet it.)
  RawImage image;
  image.Entry("K1ABC W2XYZ");
  directory.Write("QM170.OVL", image.Bytes());
  const std::string data = directory.prefix() + "QM170.OVL";
  tool::ReaderArguments call;
  call.Calls = {"K1ABC"};
  tool::ReaderArguments manager;
  manager.Call = "W2XYZ";
  tool::ReaderArguments pattern;
  pattern.Pattern = "K1*";
  tool::DiffArguments diff{.Before = data, .After = data};
  struct Case {
    const char* name;
    std::function<int(MemoryIo&)> run;
    int status;
  };
  const std::vector<Case> cases = {
      {"lookup",
       [&](MemoryIo& io) {
         return RunAsQmtool(tool::RunLookup, call, ExitPolicy::kFailureIsTwo, io);
       },
       2},
      {"managed-by",
       [&](MemoryIo& io) {
         return RunAsQmtool(tool::RunManagedBy, manager, ExitPolicy::kFailureIsTwo, io);
       },
       2},
      {"find",
       [&](MemoryIo& io) {
         return RunAsQmtool(tool::RunFind, pattern, ExitPolicy::kFailureIsTwo, io);
       },
       2},
      {"diff",
       [&](MemoryIo& io) {
         return RunAsQmtool(tool::RunDiff, diff, ExitPolicy::kFailureIsTwo, io);
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryIo io(directory.prefix());
    EXPECT_EQ(c.run(io), c.status);
    EXPECT_EQ(io.errors(), "qmtool: " + data +
                               ": damaged: an index record without a route marker, where qm170 "
                               "would stop with \"Illegal function call\"; qmtool check " +
                               data + " tells more\n");
  }
}

// Each list command run in-process on a CommandIo in memory writes what the program writes,
// byte for byte: its standard output and error, its status and the files it writes.
TEST(QmtoolContractTest, ListCommandsRunInProcessAsTheProgramRuns) {
  TempDirectory directory;
  const std::string source = std::string(QM_SOURCE_DIR) + "/data/";
  for (const char* name : {"sample.routes", "HELP.TXT", "KIP.TXT", "DOR.TXT"})
    directory.Write(name, Contents(source + name));
  directory.Write("bad.routes", "K1ABC    via *W9NONE\nK2ABC    sideways\n");
  directory.Write("bad.header", "header 1 = one\nheader 99 = none\nnonsense\n");
  const std::string at = directory.prefix();
  using Runner = int (*)(const tool::ListArguments&, tool::CommandIo&);
  using Options = void (*)(CLI::App&, tool::ListArguments&);
  struct Case {
    std::vector<std::string> arguments;
    Options options;
    Runner run;
    std::vector<std::string> written;  // the files the command writes, compared too
  };
  // In order: each later row reads what the ones before it wrote.
  const std::vector<Case> cases = {
      {{"build", at + "sample.routes", "-o", at + "QM170.OVL", "--text-dir", at},
       tool::BuildOptions,
       tool::RunBuild,
       {"QM170.OVL"}},
      {{"build", at + "bad.routes", "-o", at + "bad.OVL"}, tool::BuildOptions, tool::RunBuild, {}},
      {{"check", at + "QM170.OVL"}, tool::CheckOptions, tool::RunCheck, {}},
      {{"check", "-q", at + "sample.routes"}, tool::CheckOptions, tool::RunCheck, {}},
      {{"dump", at + "QM170.OVL"}, tool::DumpOptions, tool::RunDump, {}},
      {{"dump", at + "QM170.OVL", "-o", at + "dumped.routes"},
       tool::DumpOptions,
       tool::RunDump,
       {"dumped.routes"}},
      {{"export", at + "QM170.OVL", "-o", at + "LIST.csv"},
       tool::ExportOptions,
       tool::RunExport,
       {"LIST.csv"}},
      {{"import", at + "LIST.csv", "-o", at + "imported.routes"},
       tool::ImportOptions,
       tool::RunImport,
       {"imported.routes"}},
      {{"import", at + "LIST.csv", "-o", at + "imported.routes", "--issue-month", "2070-01"},
       tool::ImportOptions,
       tool::RunImport,
       {}},
      {{"import", at + "LIST.csv", "-o", at + "imported.routes", "--header", at + "bad.header"},
       tool::ImportOptions,
       tool::RunImport,
       {}},
      {{"generate", "--seed", "7"}, tool::GenerateOptions, tool::RunGenerate, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Command(c.arguments));
    ToolRun process = RunTool(QMTOOL_BINARY, c.arguments, directory.path().string());
    std::vector<std::string> files;
    for (const std::string& name : c.written) {
      files.push_back(Contents(directory.path() / name));
      std::filesystem::remove(directory.path() / name);
    }
    CLI::App app;
    tool::ListArguments arguments;
    c.options(*app.add_subcommand(c.arguments[0]), arguments);
    std::vector<const char*> argv = {"qmtool"};
    for (const std::string& argument : c.arguments) argv.push_back(argument.c_str());
    app.parse(static_cast<int>(argv.size()), argv.data());
    MemoryIo io;
    EXPECT_EQ(RunAsQmtool(c.run, arguments, ExitPolicy::kFailureIsOne, io), process.status);
    EXPECT_EQ(io.out(), process.out);
    EXPECT_EQ(io.errors(), process.err);
    for (size_t k = 0; k < c.written.size(); ++k) {
      EXPECT_EQ(Contents(directory.path() / c.written[k]), files[k]) << c.written[k];
      EXPECT_EQ(io.Written(), at + c.written[k]);
    }
  }
}

}  // namespace
}  // namespace qm::test
