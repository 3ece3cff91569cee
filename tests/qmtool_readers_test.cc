// qmtool's lookup, managed-by and find as a script runs them: the data file found as qm170
// finds it, one JSON document on standard output, the exit status, and the same answers as
// qm170's own one-shot runs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "support/every_kind_image.h"
#include "support/process_harness.h"
#include "support/temp_directory.h"

namespace qm::test {
namespace {

class QmtoolReadersTest : public ::testing::Test {
 protected:
  QmtoolReadersTest() { data_.Write("QM170.OVL", EveryKindImage().Bytes()); }

  ProcessResult Qmtool(const std::vector<std::string>& arguments,
                       const std::optional<std::string>& qslmap) {
    return RunProcess(QMTOOL_BINARY, arguments, "", qslmap, data_.path().string());
  }

  TempDirectory data_;
};

TEST_F(QmtoolReadersTest, ExitStatusesOfWholeRuns) {
  struct Case {
    std::vector<std::string> arguments;
    bool qslmap;  // QSLMAP names the data directory; otherwise it is unset and the run is in it
    int status;
  };
  const std::vector<Case> cases = {
      {{"lookup", "K1ABC", "K2H"}, true, 0},
      {{"lookup", "K1ABC"}, false, 0},
      {{"lookup", "K1ABC", "K9ZZZ"}, true, 1},
      {{"lookup", "--data", "/nonexistent/QM170.OVL", "K1ABC"}, true, 2},
      {{"lookup"}, true, 2},
      {{"lookup", "--frob", "K1ABC"}, true, 2},
      {{"managed-by", "W2XYZ"}, true, 0},
      {{"managed-by", "W2XYZ", "W9BAD"}, true, 2},
      {{"managed-by", "K9ZZZ"}, true, 1},
      {{"find", "K?ABC"}, false, 0},
      {{"find", "K*"}, true, 2},
      {{"find"}, true, 2},
  };
  for (const Case& c : cases) {
    std::string command;
    for (const std::string& argument : c.arguments) command += " " + argument;
    ProcessResult run =
        Qmtool(c.arguments, c.qslmap ? std::optional(data_.prefix()) : std::nullopt);
    EXPECT_EQ(run.status, c.status) << command << "\n" << run.output;
  }
}

TEST_F(QmtoolReadersTest, JsonIsOneDocumentOnStandardOutput) {
  struct Case {
    std::vector<std::string> arguments;
    const char* field;  // a field of the document's object; nullptr: no document at all
  };
  const std::vector<Case> cases = {
      {{"lookup", "--json", "K1ABC", "K9ZZZ"}, "calls"},
      {{"managed-by", "--json", "W2XYZ"}, "keys"},
      {{"find", "--json", "K1*"}, "keys"},
      {{"find", "--json", "K*"}, nullptr},  // refused: the error goes to standard error
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back());
    ProcessResult run = Qmtool(c.arguments, data_.prefix());
    if (!c.field) {
      EXPECT_EQ(run.output, "");
      continue;
    }
    nlohmann::json document = nlohmann::json::parse(run.output, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << run.output;
    EXPECT_FALSE(document.at(c.field).empty());
  }
}

// A script can give the calls on standard input, one a line.
TEST_F(QmtoolReadersTest, LookupReadsCallsFromStandardInput) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"lookup"}, std::vector<std::string>{"lookup", "-"}}) {
    SCOPED_TRACE(arguments.size());
    ProcessResult run =
        RunProcess(QMTOOL_BINARY, arguments, "k2h\r\n\n  K3P\n", data_.prefix(), data_.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
              "K2H  170  01 DEC 26  current  first  home     Home Call\n\n"
              "K3P  170  01 DEC 26  current  first  text     a Pirate named Zorb.  Sorry about "
              "that!\n");
  }
}

// find's document names the pattern as given and the keys that match it, in index order.
TEST_F(QmtoolReadersTest, FindJsonHoldsThePatternAndTheKeys) {
  ProcessResult run = Qmtool({"find", "--json", "k?*h"}, data_.prefix());
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(nlohmann::json::parse(run.output),
            nlohmann::json({{"pattern", "k?*h"}, {"keys", {"K2H"}}}));
  ProcessResult none = Qmtool({"find", "--json", "QQ*"}, data_.prefix());
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(nlohmann::json::parse(none.output),
            nlohmann::json({{"pattern", "QQ*"}, {"keys", nlohmann::json::array()}}));
}

// Every route and follow-up that lookup reports appears in qm170's one-shot answer to the same
// call, in the same order.
TEST_F(QmtoolReadersTest, LookupAgreesWithQm170) {
  for (const char* call : {"K1ABC", "K2H", "K3P", "K4CB", "K5REF", "K6NOT", "K7LOOP"}) {
    SCOPED_TRACE(call);
    ProcessResult qm170 = RunProcess(QM170_BINARY, {call}, "", data_.prefix(), data_.path());
    ASSERT_EQ(qm170.status, 0);
    ProcessResult lookup = Qmtool({"lookup", "--json", call}, data_.prefix());
    ASSERT_EQ(lookup.status, 0);
    nlohmann::json answer = nlohmann::json::parse(lookup.output)["calls"][0];
    std::vector<std::string> texts;
    for (const auto& route : answer["routes"]) texts.push_back(route["text"]);
    for (const auto& follow_up : answer["follow_ups"]) {
      for (const auto& route : follow_up["routes"])
        texts.push_back(follow_up["call"].get<std::string>() + ": " +
                        route["text"].get<std::string>());
    }
    ASSERT_FALSE(texts.empty());
    size_t at = 0;
    for (const std::string& text : texts) {
      at = qm170.output.find(text, at);
      ASSERT_NE(at, std::string::npos) << text << " not in order in\n" << qm170.output;
      at += text.size();
    }
  }
}

// lookup on a pipe answers each call as it reads it: it holds one answer at a time, however many
// calls come, and a program that writes a call and waits gets its answer before it writes the
// next. The peak is the child's own, from wait4. Under AddressSanitizer, whose shadow memory and
// quarantine make any absolute bound meaningless, the run compares two runs instead: ten times
// the calls may not take more memory than the bound (holding every answer took 55 MB for 10^5
// calls, and JSON 254 MB).
TEST_F(QmtoolReadersTest, LookupOnAPipeHoldsOneAnswerAtATime) {
  constexpr long kBoundKb = 32 << 10;
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kFewCalls = 10000;
  constexpr int kCalls = 10 * kFewCalls;
  // The quarantine would hold every answer freed, up to its own size.
  const std::string shell = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0\" ";
#else
  constexpr int kFewCalls = 0;
  constexpr int kCalls = 1000000;
  const std::string shell;
#endif
  auto peak_kb = [&](bool json, int calls) {
    std::vector<std::string> arguments = {"-c", shell + "exec \"$0\" \"$@\" >/dev/null",
                                          QMTOOL_BINARY, "lookup"};
    if (json) arguments.push_back("--json");
    ChildProgram child("/bin/sh", arguments, data_.path().string(), data_.prefix());
    std::string lines;
    for (int i = 0; i < 1000; ++i) lines += "k2h\n";
    for (int i = 0; i < calls / 1000; ++i) child.Write(lines);
    child.CloseStdin();
    std::optional<int> status = child.Wait();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << child.stderr_text();
    return child.peak_memory_kb();
  };
  for (bool json : {false, true}) {
    SCOPED_TRACE(json ? "--json" : "plain");
    long peak = peak_kb(json, kCalls);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak - (kFewCalls > 0 ? peak_kb(json, kFewCalls) : 0), kBoundKb);
  }
}

TEST_F(QmtoolReadersTest, LookupAnswersACallBeforeTheNextComes) {
  struct Case {
    bool json;
    std::string answer;  // how the output ends once the first call is answered
  };
  const std::vector<Case> cases = {
      {false, "K2H  170  01 DEC 26  current  first  home     Home Call\n"},
      {true, "      \"reference_call\": null\n    }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json ? "--json" : "plain");
    std::vector<std::string> arguments = {"lookup"};
    if (c.json) arguments.push_back("--json");
    ChildProgram child(QMTOOL_BINARY, arguments, data_.path().string(), data_.prefix());
    child.Write("k2h\n");
    EXPECT_TRUE(child.AwaitOutputEnding(c.answer)) << child.stdout_text();
    child.Write("k3p\n");
    child.CloseStdin();
    std::optional<int> status = child.Wait();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << child.stderr_text();
    if (c.json) {
      nlohmann::json document = nlohmann::json::parse(child.stdout_text(), nullptr, false);
      ASSERT_FALSE(document.is_discarded()) << child.stdout_text();
      EXPECT_EQ(document["calls"].size(), 2u);
    }
  }
}

// A call of standard input that cannot be a key is refused where it stands: its line named on
// standard error (and in JSON an element with its error), the calls after it still answered,
// and the run ends with status 2.
TEST_F(QmtoolReadersTest, ARefusedCallOfStandardInputLeavesTheRestAnswered) {
  const std::string input = "k2h\nK1=ABC\n\nk3p\n";
  const std::string error =
      "qmtool: standard input, line 2: \"K1=ABC\" holds \"=\", a route marker, which ends a key "
      "in the data file: leave it out of the call\n";
  ChildProgram plain(QMTOOL_BINARY, {"lookup"}, data_.path().string(), data_.prefix());
  plain.Write(input);
  plain.CloseStdin();
  std::optional<int> status = plain.Wait();
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 2);
  EXPECT_EQ(plain.stderr_text(), error);
  EXPECT_EQ(plain.stdout_text(),
            "K2H  170  01 DEC 26  current  first  home     Home Call\n\n"
            "K3P  170  01 DEC 26  current  first  text     a Pirate named Zorb.  Sorry about "
            "that!\n");

  ChildProgram json(QMTOOL_BINARY, {"lookup", "--json"}, data_.path().string(), data_.prefix());
  json.Write(input);
  json.CloseStdin();
  status = json.Wait();
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 2);
  EXPECT_EQ(json.stderr_text(), error);
  nlohmann::json document = nlohmann::json::parse(json.stdout_text(), nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << json.stdout_text();
  const nlohmann::json& calls = document["calls"];
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0]["call"], "K2H");
  EXPECT_EQ(calls[0]["found"], true);
  EXPECT_EQ(calls[1]["call"], "K1=ABC");
  EXPECT_EQ(calls[1]["found"], false);
  EXPECT_EQ(calls[1]["line"], 2);
  EXPECT_EQ(calls[1]["error"], error.substr(32, error.size() - 33));
  EXPECT_EQ(calls[2]["call"], "K3P");
  EXPECT_FALSE(calls[2].contains("error"));
}

}  // namespace
}  // namespace qm::test
