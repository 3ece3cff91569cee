// qmtool annotate and cards as a user runs them: the data file found through QSLMAP, the log
// on standard output or in a file, the summary and the errors on standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "list/builder.h"
#include "support/process_harness.h"
#include "support/temp_directory.h"
#include "support/test_logs.h"

namespace qm::test {
namespace {

class QmtoolLogsTest : public ::testing::Test {
 protected:
  QmtoolLogsTest() {
    directory_.Write("QM170.OVL",
                     tool::BuildDataFile(tool::ParseRouteList(tool::test::kLogRouteList, "list")));
  }

  struct Run {
    std::string out;
    std::string errors;
    int status = -1;
  };
  // In the directory, with QSLMAP naming it, unless told otherwise (nullopt: QSLMAP unset).
  Run Qmtool(const std::vector<std::string>& arguments) {
    return Qmtool(arguments, directory_.prefix(), directory_.path().string());
  }
  Run Qmtool(const std::vector<std::string>& arguments, const std::optional<std::string>& qslmap,
             const std::string& working_directory) {
    ChildProgram child(QMTOOL_BINARY, arguments, working_directory, qslmap);
    child.CloseStdin();
    std::optional<int> status = child.Wait();
    Run run{child.stdout_text(), child.stderr_text(), -1};
    if (status && WIFEXITED(*status)) run.status = WEXITSTATUS(*status);
    return run;
  }

  TempDirectory directory_;
};

TEST_F(QmtoolLogsTest, AnnotateToStandardOutputAndToAFile) {
  const std::string qso = "<CALL:5>K1ABC<QSO_DATE:8>20261220<QSL_SENT:1>R<EOR>\n";
  const std::string annotated =
      "<CALL:5>K1ABC<QSO_DATE:8>20261220<QSL_SENT:1>R<QSL_VIA:5>W2XYZ<APP_QM170_ROUTE:5>W2XYZ"
      "<APP_QM170_ISSUE:3>170<APP_QM170_DATE:8>20261215<EOR>";
  directory_.Write("log.adi", qso + "<CALL:3>K9Z<EOR>\n");
  Run to_stdout = Qmtool({"annotate", "log.adi"});
  EXPECT_EQ(to_stdout.status, 0);
  EXPECT_EQ(to_stdout.out, annotated + "\n<CALL:3>K9Z<EOR>\n");
  EXPECT_EQ(to_stdout.errors,
            "log.adi: 2 QSOs read, 1 filled, 0 already set, 0 with a QSL_VIA that is no call, 0 "
            "with no call to send via, 1 not in "
            "the list, 0 from the base call, 0 NOT-via warnings, 0 without CALL, 1 without a "
            "date\n");

  Run to_file = Qmtool({"annotate", "-q", "log.adi", "-o", "out.adi"});
  EXPECT_EQ(to_file.status, 0);
  EXPECT_EQ(to_file.out + to_file.errors, "");
  Run cards = Qmtool({"cards", "out.adi"});
  EXPECT_EQ(cards.status, 0);
  EXPECT_EQ(cards.out,
            "Bureau and other cards\n\nW2XYZ: 1 card\n  K1ABC         20261220            "
            "      \n\nTotal: 1 card in 1 group, 0 direct, 1 bureau and other\n");

  // A bad record: standard output ends before it, and the status is 1.
  directory_.Write("bad.adi", qso + "<CALL:5>K1ABC<NAME:x>B<EOR>\n" + qso);
  Run bad = Qmtool({"annotate", "bad.adi"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, annotated);
  EXPECT_EQ(bad.errors,
            "qmtool: bad.adi: record 2, byte 65: the length of NAME is not a number: \"x\"\n");
  Run lenient = Qmtool({"annotate", "--lenient", "-q", "bad.adi"});
  EXPECT_EQ(lenient.status, 0);
  EXPECT_EQ(lenient.errors,
            "bad.adi: record 2, byte 65: repaired: the length of NAME is not a number: \"x\", "
            "taken as text\n");
  Run bad_cards = Qmtool({"cards", "bad.adi"});
  EXPECT_EQ(bad_cards.status, 1);
  EXPECT_EQ(bad_cards.out, "");
}

// What a QSO's own QSL_VIA means, to both commands: a callsign, or one callsign named after
// "via", is where the card goes; any other text is kept, and the card goes as the route says.
// C6AXX is listed "via *N4DXM", whose entry holds an address, with a NOT-via warning.
TEST_F(QmtoolLogsTest, WhatAQslViaMeans) {
  enum class Meaning { kFilled, kAlreadySet, kText };
  struct Case {
    std::optional<std::string> own_via;  // nullopt: no QSL_VIA field
    Meaning meaning;
    const char* destination;  // the group cards puts the card in
  };
  const std::vector<Case> cases = {
      {std::nullopt, Meaning::kFilled, "N4DXM"},
      {"", Meaning::kFilled, "N4DXM"},
      {"N4DXM", Meaning::kAlreadySet, "N4DXM"},
      {"w1own", Meaning::kAlreadySet, "W1OWN"},
      {"QSL VIA W1OWN", Meaning::kAlreadySet, "W1OWN"},
      {"via n4dxm.", Meaning::kAlreadySet, "N4DXM"},
      {"DIRECT VIA W1OWN", Meaning::kAlreadySet, "W1OWN"},
      {"LOTW", Meaning::kText, "N4DXM"},
      {"SEE INFO BELOW", Meaning::kText, "N4DXM"},
      {"DIRECT ONLY", Meaning::kText, "N4DXM"},
      {"YU 3 AA", Meaning::kText, "N4DXM"},
      {"via W1OWN or W2OWN", Meaning::kText, "N4DXM"},
      {"PO Box 12, Sampletown 4711", Meaning::kText, "N4DXM"},
  };
  const std::string qso =
      "<CALL:5>C6AXX<QSO_DATE:8>20261220<TIME_ON:4>1200<BAND:3>20M<MODE:2>CW<QSL_SENT:1>R";
  auto field = [](const std::string& name, const std::string& value) {
    return "<" + name + ":" + std::to_string(value.size()) + ">" + value;
  };
  const std::string route =
      "<APP_QM170_ROUTE:5>N4DXM<APP_QM170_ISSUE:3>170<APP_QM170_DATE:8>20261215"
      "<APP_QM170_NOT_VIA:6>K2FAKE";
  const std::string address = "Box 44, Sample Falls";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.own_via.value_or("(no QSL_VIA)"));
    const std::string own = c.own_via ? field("QSL_VIA", *c.own_via) : "";
    directory_.Write("log.adi", qso + own + "<EOR>\n");
    bool to_route_call = std::string(c.destination) == "N4DXM";
    const std::string added =
        route + (to_route_call ? field("APP_QM170_ADDRESS", address) : "") + "<EOR>\n";

    Run annotated = Qmtool({"annotate", "log.adi"});
    EXPECT_EQ(annotated.status, 0);
    std::string via = c.meaning == Meaning::kFilled ? field("QSL_VIA", "N4DXM") : own;
    EXPECT_EQ(annotated.out, qso + via + added);
    const char* counted = c.meaning == Meaning::kFilled       ? "1 filled, 0 already set, 0 with"
                          : c.meaning == Meaning::kAlreadySet ? "0 filled, 1 already set, 0 with"
                                                              : "0 filled, 0 already set, 1 with";
    EXPECT_NE(annotated.errors.find(std::string(counted) + " a QSL_VIA that is no call, "),
              std::string::npos)
        << annotated.errors;
    // Only --overwrite replaces text; a call of the QSO's own, too.
    Run overwritten = Qmtool({"annotate", "--overwrite", "-q", "log.adi"});
    bool kept = std::string(c.destination) == "N4DXM" && c.meaning == Meaning::kAlreadySet;
    EXPECT_EQ(overwritten.out, qso + (kept ? own : field("QSL_VIA", "N4DXM")) + route +
                                   field("APP_QM170_ADDRESS", address) + "<EOR>\n");

    bool shown = c.meaning == Meaning::kText;
    Run cards = Qmtool({"cards", "log.adi"});
    EXPECT_EQ(cards.status, 0);
    EXPECT_EQ(cards.out, "Bureau and other cards\n\n" + std::string(c.destination) +
                             ": 1 card\n  C6AXX         20261220  1200    20M     CW" +
                             (shown ? "      QSL_VIA \"" + *c.own_via + "\"" : "") +
                             "\n\nTotal: 1 card in 1 group, 0 direct, 1 bureau and other\n");
    EXPECT_EQ(cards.errors, "");
    Run csv = Qmtool({"cards", "--csv", "log.adi"});
    std::string text = shown ? *c.own_via : "";
    if (text.find(',') != std::string::npos) text = "\"" + text + "\"";
    EXPECT_EQ(csv.out,
              "via,call,qso_date,time_on,band,mode,rst_sent,qsl_sent_via,route,address,"
              "meaning,qsl_via_text\r\n" +
                  std::string(c.destination) + ",C6AXX,20261220,1200,20M,CW,,,N4DXM," +
                  (to_route_call ? "\"" + address + "\"" : "") + ",via," + text + "\r\n");
    EXPECT_EQ(csv.errors, "");
  }
}

// A QSO without CALL, and one of a station the list calls a pirate, get no card; the summary
// counts them, on standard error under --csv, and lists the pirates' QSOs apart.
TEST_F(QmtoolLogsTest, CardsForQsosWithoutCallOrOfAPirate) {
  directory_.Write("log.adi",
                   "<QSO_DATE:8>20261220<QSL_SENT:1>R<QSL_VIA:5>W1OWN<EOR>\n"
                   "<CALL:5>T0PIR<QSO_DATE:8>20261220<BAND:3>20M<QSL_SENT:1>R<EOR>\n"
                   "<CALL:5>K1ABC<QSO_DATE:8>20261220<BAND:3>40M<QSL_SENT:1>Q<EOR>\n");
  const std::string pirates =
      "Pirates, no card to send\n\n  T0PIR         20261220          20M     \n\n";
  const std::string total =
      "Total: 1 card in 1 group, 0 direct, 1 bureau and other; no card for 1 QSO without CALL "
      "and 1 QSO of a pirate\n";
  Run cards = Qmtool({"cards", "log.adi"});
  EXPECT_EQ(cards.status, 0);
  EXPECT_EQ(cards.out,
            "Bureau and other cards\n\nW2XYZ: 1 card\n  K1ABC         20261220          40M     "
            "\n\n" +
                pirates + total);
  EXPECT_EQ(cards.errors, "");
  Run csv = Qmtool({"cards", "--csv", "log.adi"});
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.out,
            "via,call,qso_date,time_on,band,mode,rst_sent,qsl_sent_via,route,address,meaning,"
            "qsl_via_text\r\nW2XYZ,K1ABC,20261220,,40M,,,,W2XYZ,,via,\r\n");
  EXPECT_EQ(csv.errors, pirates + total);
}

// A list with no card says why on standard error, and what lists more.
TEST_F(QmtoolLogsTest, AnEmptyListSaysWhy) {
  directory_.Write("log.adi",
                   "<CALL:5>K1ABC<QSO_DATE:8>20261220<EOR>\n"
                   "<CALL:5>K1ABC<QSO_DATE:8>20261221<QSL_SENT:1>Y<EOR>\n");
  const std::string hint =
      "log.adi: no QSO has QSL_SENT R or Q (requested or queued); --all lists every card not "
      "sent (QSL_SENT not Y)\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string out;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {{"cards", "log.adi"}, "Total: 0 cards in 0 groups, 0 direct, 0 bureau and other\n", hint},
      {{"cards", "--csv", "log.adi"},
       "via,call,qso_date,time_on,band,mode,rst_sent,qsl_sent_via,route,address,meaning,"
       "qsl_via_text\r\n",
       hint},
      {{"cards", "--all", "--csv", "log.adi"},
       "via,call,qso_date,time_on,band,mode,rst_sent,qsl_sent_via,route,address,meaning,"
       "qsl_via_text\r\nW2XYZ,K1ABC,20261220,,,,,,W2XYZ,,via,\r\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    Run run = Qmtool(c.arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.errors, c.errors);
  }
  directory_.Write("sent.adi", "<CALL:5>K1ABC<QSL_SENT:1>Y<EOR>\n");
  EXPECT_EQ(Qmtool({"cards", "--all", "sent.adi"}).errors,
            "sent.adi: no card to send: every QSO has QSL_SENT Y or was confirmed electronically "
            "only (QSL_SENT_VIA E)\n");
}

// Without --data, a data file that is not there is reported with where it was looked for.
TEST_F(QmtoolLogsTest, AMissingDataFileSaysWhereItWasLookedFor) {
  directory_.Write("log.adi", "<CALL:5>K1ABC<QSL_SENT:1>R<EOR>\n");
  std::filesystem::create_directory(directory_.path() / "empty");
  const std::string nowhere = directory_.prefix() + "empty/";
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> qslmap;
    std::string errors;
  };
  const std::string unset =
      "qmtool: QM170.OVL: No such file or directory: QSLMAP is not set, so the data file was "
      "looked for in the current directory; name it with --data FILE, or set QSLMAP to the "
      "directory that holds it\n";
  const std::string set = "qmtool: " + nowhere +
                          "QM170.OVL: No such file or directory: the data file was looked for as "
                          "$QSLMAP (" +
                          nowhere + ") followed by QM170.OVL; name it with --data FILE\n";
  const std::vector<Case> cases = {
      {{"cards", "../log.adi"}, std::nullopt, ""},
      {{"serve", "--listen", "127.0.0.1:0"}, std::nullopt, ""},
      {{"cards", "../log.adi"}, nowhere, set},
      {{"annotate", "../log.adi"}, nowhere, set},
      {{"lookup", "K1ABC"}, nowhere, set},
      {{"managed-by", "W2XYZ"}, nowhere, set},
      {{"find", "K1*"}, nowhere, set},
      {{"cards", "--data", "NONE.OVL", "../log.adi"},
       nowhere,
       "qmtool: NONE.OVL: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    SCOPED_TRACE(arguments[0] + (c.qslmap ? " with QSLMAP" : ""));
    Run run = Qmtool(arguments, c.qslmap, nowhere);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.errors, c.errors.empty() ? unset : c.errors);
  }
}

}  // namespace
}  // namespace qm::test
