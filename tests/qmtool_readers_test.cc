// qmtool's lookup, managed-by and find as a script runs them: the data file found as qm170
// finds it, one JSON document on standard output, the exit status, and the same answers as
// qm170's own one-shot runs.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qm::test
