/*
 * Runs the three readers through a harness on small data files in temporary directories and checks
 * exit status, standard output and standard error. The larger tests are tables: a case gives the
 * arguments, the input and what to expect, and a loop runs it. Sound files are built from list
 * text, the others from raw index entries or plain bytes. The policy kFailureIsTwo turns a thrown
 * ToolError into status 2 and a message.
 */
#include "readers/read_commands.h"

#include <gtest/gtest.h>

#include "list/builder.h"
#include "support/memory_io.h"
#include "support/raw_image.h"
#include "support/temp_directory.h"

namespace qm::tool {
namespace {

// The cases lean on each line: W2XYZ is the manager of K1ABC and ruled out by K2ABC, W7NOT is
// named by a NOT-via route alone, and the H of W2XYZ/P is shown as "Home Call". Changing a line
// changes expected statuses and outputs.
constexpr const char* kList =
    "date 170 = 15 DEC 26\n"
    "K1ABC    via W2XYZ\n"
    "K2ABC    not W2XYZ\n"
    "K3ABC    not W7NOT\n"
    "W2XYZ/P  via H\n";

std::vector<uint8_t> DataFile(const std::string& list) {
  return BuildDataFile(ParseRouteList(list, "list"));
}

// K1ABC's entry lacks its route marker: qm170 stops when its search reads it.
test::RawImage Undecodable() {
  test::RawImage image;
  image.Entry("K1ABC W2XYZ");
  return image;
}

test::RawImage OtherIssue() {
  test::RawImage image;
  // Both issue fields get the same 171, so the header agrees with itself and the refusal is about
  // the issue. The entry below has its route marker.
  image.header[HeaderIssueNumber] = image.header[HeaderIssueCheck] = "171";
  image.Entry("K1ABC=W2XYZ");
  return image;
}

using Runner = int (*)(const ReaderArguments&, CommandIo&);

// A reader run as qmtool runs it, with the data file where QSLMAP `qslmap` names it.
struct ReaderRun {
  int status;
  std::string out;
  std::string errors;
};
// A ToolError thrown by `run` comes back as a status and text, so a failing case can be compared
// like the others. `qslmap` is put straight before the file name, so a directory must end in a
// separator.
ReaderRun RunReader(Runner run, const ReaderArguments& arguments, const std::string& qslmap) {
  test::MemoryIo io(qslmap);
  int status = test::RunAsQmtool(run, arguments, ExitPolicy::kFailureIsTwo, io);
  return {status, io.out(), io.errors()};
}

TEST(ReadCommandsTest, ExitStatuses) {
  enum class Data { kSound, kMissing, kOtherIssue, kNoHeader, kUndecodable };
  struct Case {
    const char* name;
    Runner run;
    ReaderArguments arguments;
    Data data;
    int status;
    const char* error;  // a part of the message on standard error; "" for none
  };
  auto calls = [](std::vector<std::string> calls) {
    ReaderArguments arguments;
    arguments.Calls = std::move(calls);
    return arguments;
  };
  auto call = [](std::string call) {
    ReaderArguments arguments;
    arguments.Call = std::move(call);
    return arguments;
  };
  auto pattern = [](std::string pattern) {
    ReaderArguments arguments;
    arguments.Pattern = std::move(pattern);
    return arguments;
  };
  // K9ZZZ is on no line of the list and stands for a miss. W2XYZ finds K1ABC as a managed key;
  // W7NOT finds only the warning on K3ABC, which still gives 0. K?ABC matches three keys, while K*
  // has one literal character and is refused before the file is read.
  const std::vector<Case> cases = {
      {"LookupAllFound", RunLookup, calls({"K1ABC", "K2ABC"}), Data::kSound, 0, ""},
      {"LookupInLowerCase", RunLookup, calls({"k1abc", " k2abc "}), Data::kSound, 0, ""},
      {"LookupOneMissing", RunLookup, calls({"K1ABC", "K9ZZZ"}), Data::kSound, 1, ""},
      {"LookupNoDataFile", RunLookup, calls({"K1ABC"}), Data::kMissing, 2, "QM170.OVL"},
      {"LookupOtherIssue", RunLookup, calls({"K1ABC"}), Data::kOtherIssue, 2, "issue 170"},
      {"LookupNoHeader", RunLookup, calls({"K1ABC"}), Data::kNoHeader, 2, "not a data file"},
      {"LookupUndecodable", RunLookup, calls({"K1ABC"}), Data::kUndecodable, 2,
       "QM170.OVL: damaged: an index record without a route marker, where qm170 would stop with "
       "\"Illegal function call\"; qmtool check "},
      {"ManagedByFound", RunManagedBy, call("W2XYZ"), Data::kSound, 0, ""},
      {"ManagedByInLowerCase", RunManagedBy, call("w2xyz"), Data::kSound, 0, ""},
      {"ManagedByWithBlanksAtItsEnds", RunManagedBy, call(" w2xyz "), Data::kSound, 0, ""},
      {"ManagedByRouteMarker", RunManagedBy, call("W2=XYZ"), Data::kSound, 2,
       "qmtool: \"W2=XYZ\" holds \"=\", a route marker"},
      {"ManagedByOnlyWarnings", RunManagedBy, call("w7not"), Data::kSound, 0, ""},
      {"ManagedByNone", RunManagedBy, call("K9ZZZ"), Data::kSound, 1, ""},
      {"ManagedByNoDataFile", RunManagedBy, call("W2XYZ"), Data::kMissing, 2, "QM170.OVL"},
      {"FindMatches", RunFind, pattern("K?ABC"), Data::kSound, 0, ""},
      {"FindNothing", RunFind, pattern("ZZ*"), Data::kSound, 1, ""},
      {"FindTooShort", RunFind, pattern("K*"), Data::kSound, 2, "at least 2 characters"},
      {"FindNoDataFile", RunFind, pattern("K1*"), Data::kMissing, 2, "QM170.OVL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case keeps an earlier file out of the kMissing cases, which write
    // none.
    test::TempDirectory directory;
    if (c.data == Data::kSound) directory.Write("QM170.OVL", DataFile(kList));
    if (c.data == Data::kOtherIssue) directory.Write("QM170.OVL", OtherIssue().Bytes());
    if (c.data == Data::kNoHeader) directory.Write("QM170.OVL", std::string(1000, 'x'));
    if (c.data == Data::kUndecodable) directory.Write("QM170.OVL", Undecodable().Bytes());
    ReaderRun run = RunReader(c.run, c.arguments, directory.prefix());
    EXPECT_EQ(run.status, c.status);
    // A failure must leave standard output empty; a mere miss, status 1, must leave standard error
    // empty.
    if (*c.error) {
      EXPECT_NE(run.errors.find(c.error), std::string::npos) << run.errors;
      EXPECT_EQ(run.out, "");
    } else {
      EXPECT_EQ(run.errors, "");
    }
  }
}

TEST(ReadCommandsTest, DataOptionComesBeforeQslmap) {
  test::TempDirectory directory;
  directory.Write("routes.ovl", DataFile(kList));
  ReaderArguments arguments;
  arguments.Calls = {"K1ABC"};
  arguments.DataFile = (directory.path() / "routes.ovl").string();
  // Nothing can be found under this prefix, and the file is not called QM170.OVL, so status 0
  // shows that DataFile was used.
  ReaderRun run = RunReader(RunLookup, arguments, "/nonexistent/");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "K1ABC  170  15 DEC 26  current  first  via      W2XYZ\n");
}

// A call is taken as qm170 takes a typed query, blanks at both ends dropped and upper-cased;
// what no key of a list can hold is refused, and the builder's padding entries are no routes.
TEST(ReadCommandsTest, LookupTakesCallsAsQm170TakesAQuery) {
  struct Case {
    std::string call;
    int status;
    std::string out;    // the whole output, or its first line when `error` is given
    std::string error;  // a part of the message on standard error; "" for none
  };
  // A portable part on either side of the slash leads to the home call, but K9ZZZ/P stays a miss
  // because K9ZZZ is missing too. 65 characters is one over the limit of 64. Control characters
  // appear in the message as escapes, hence the doubled backslashes.
  const std::vector<Case> cases = {
      {"", 2, "", "qmtool: an empty call names no key: give a call such as K1ABC\n"},
      {" ", 2, "", "an empty call names no key"},
      {"____", 1, "____  not found\n", ""},
      {"  3b8xx ", 0, "3B8XX  170  15 DEC 26  current  first  via      W1AW\n", ""},
      {"K1 ABC", 2, "", "qmtool: \"K1 ABC\" holds a blank, which no key of a list holds"},
      {"K1\tABC", 2, "", "\"K1\\x09ABC\" holds the control character \\x09"},
      {"K1\x1b[31m", 2, "", "\"K1\\x1b[31m\" holds the control character \\x1b"},
      {"K1=ABC", 2, "", "holds \"=\", a route marker"},
      {"?", 2, "", "holds \"?\", a route marker"},
      {"help", 0, "HELP  170  15 DEC 26  current  first  file     HELP.TXT\n", ""},
      {"*w1aw", 0, "*W1AW  170  15 DEC 26  current  first  text     Box 1\n", ""},
      {"w2xyz/p", 0, "W2XYZ/P  170  15 DEC 26  current  first  home     Home Call\n", ""},
      {"k1abc/a", 0,
       "K1ABC/A is not in the list; the routes of its home call K1ABC:\n"
       "K1ABC  170  15 DEC 26  current  first  via      W2XYZ\n",
       ""},
      {"dl/k1abc", 0,
       "DL/K1ABC is not in the list; the routes of its home call K1ABC:\n"
       "K1ABC  170  15 DEC 26  current  first  via      W2XYZ\n",
       ""},
      {"k9zzz/p", 1, "K9ZZZ/P  not found\n", ""},
      {std::string(65, 'K'), 2, "", "a call longer than 64 characters"},
  };
  test::TempDirectory directory;
  directory.Write("QM170.OVL", DataFile(std::string(kList) + "3B8XX    via W1AW\n"
                                                             "HELP     file HELP.TXT\n"
                                                             "*W1AW    via Box 1\n"));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.call));
    ReaderArguments arguments;
    // K1ABC goes first to show that refusing the second call also holds back an answer that could
    // have been given.
    arguments.Calls = {"K1ABC", c.call};
    ReaderRun run = RunReader(RunLookup, arguments, directory.prefix());
    EXPECT_EQ(run.status, c.status);
    if (c.error.empty()) {
      EXPECT_EQ(run.errors, "");
      EXPECT_EQ(run.out, "K1ABC  170  15 DEC 26  current  first  via      W2XYZ\n\n" + c.out);
    } else {
      EXPECT_NE(run.errors.find(c.error), std::string::npos) << run.errors;
      EXPECT_EQ(run.out, "");
    }
  }
}

// "-" stands for the calls of standard input, read once where it stands, and so does no call
// at all when standard input is no terminal.
TEST(ReadCommandsTest, LookupReadsStandardInputWhereDashStands) {
  struct Case {
    std::vector<std::string> calls;
    std::string input;
    bool terminal;
    int status;
    std::vector<std::string> keys;  // the keys of the blocks written, in order
    const char* error;              // a part of the message on standard error; "" for none
  };
  // In the third case K2ABC comes where the first "-" stands, and the second "-" adds nothing. A
  // typed call alone leaves the input unused, and "-" reads even from a terminal, where an empty
  // argument list is refused. The bad second line of the last case gives status 2, yet K2ABC after
  // it is answered.
  const std::vector<Case> cases = {
      {{}, "k1abc\n\n  k2abc \r\n", false, 0, {"K1ABC", "K2ABC"}, ""},
      {{"-"}, "K1ABC\nK2ABC", true, 0, {"K1ABC", "K2ABC"}, ""},
      {{"K3ABC", "-", "K1ABC", "-"}, "K2ABC\n", false, 0, {"K3ABC", "K2ABC", "K1ABC"}, ""},
      {{"K1ABC"}, "K2ABC\n", false, 0, {"K1ABC"}, ""},
      {{}, "K1ABC\n", true, 2, {}, "give the calls to look up, or - to read them"},
      {{"-"}, "\n \n", false, 2, {}, "standard input holds no call to look up"},
      {{"-"},
       "K1ABC\nK1 ABC\nK2ABC\n",
       false,
       2,
       {"K1ABC", "K2ABC"},
       "qmtool: standard input, line 2: \"K1 ABC\" holds a blank"},
  };
  test::TempDirectory directory;
  directory.Write("QM170.OVL", DataFile(kList));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    ReaderArguments arguments;
    arguments.Calls = c.calls;
    test::MemoryIo io(directory.prefix(), c.input, c.terminal);
    EXPECT_EQ(test::RunAsQmtool(RunLookup, arguments, ExitPolicy::kFailureIsTwo, io), c.status);
    std::string out = io.out(), errors = io.errors();
    std::vector<std::string> keys;
    std::istringstream blocks(out);
    bool block_start = true;
    // A block starts at the first line or after an empty one, and its key runs to the first blank.
    // The step expression runs after the body, so block_start tells of the line before: a K1ABC
    // line, an empty line and a K2ABC line give both keys.
    for (std::string line; std::getline(blocks, line); block_start = line.empty())
      if (block_start && !line.empty()) keys.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(keys, c.keys);
    // An empty `error` is found at position 0 of any text, so this check passes for such cases and
    // the one below does the work.
    EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
    if (!*c.error) {
      EXPECT_EQ(errors, "");
    }
  }
}

}  // namespace
}  // namespace qm::tool
