// qmtool annotate and cards as a user runs them: the data file found through QSLMAP, the log
// on standard output or in a file, the summary and the errors on standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "common/byte_sink.h"
#include "common/input_file.h"
#include "list/builder.h"
#include "support/log_generator.h"
#include "support/process_harness.h"
#include "support/read_whole_file.h"
#include "support/temp_directory.h"
#include "support/test_logs.h"
#include "support/unix_socket.h"

namespace qm::test {
namespace {

class QmtoolLogsTest : public ::testing::Test {
 protected:
  // The data file is made by calling the list code directly, not by running qmtool build, so these
  // tests don't depend on that command. It has to be called QM170.OVL, the name qmtool appends to
  // QSLMAP.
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
    return RunProgram(QMTOOL_BINARY, arguments, qslmap, working_directory);
  }
  // A command line run by bash in the directory, with qmtool as $0.
  Run Shell(const std::string& command) {
    return RunProgram("/bin/bash", {"-c", command, QMTOOL_BINARY}, directory_.prefix(),
                      directory_.path().string());
  }
  Run RunProgram(const std::string& binary, const std::vector<std::string>& arguments,
                 const std::optional<std::string>& qslmap, const std::string& working_directory) {
    ChildProgram child(binary, arguments, working_directory, qslmap);
    child.CloseStdin();
    std::optional<int> status = child.Wait();
    Run run{child.stdout_text(), child.stderr_text(), -1};
    if (status && WIFEXITED(*status)) run.status = WEXITSTATUS(*status);
    return run;
  }

  // A fixture of tools/qmtool/testdata, copied into the run's directory under its own name.
  std::string Fixture(const std::string& name) {
    // This returns the fixture's bytes and writes nothing. The caller either writes them into the
    // run's directory as input or compares them with what a run wrote.
    return tool::ReadWholeFile(std::string(QM_SOURCE_DIR) + "/tools/qmtool/logs/testdata/" + name);
  }

  // Writes `head`, `size` bytes of `fill` and `tail` as `name`, a piece at a time.
  void WriteBig(const std::string& name, const std::string& head, size_t size, char fill,
                const std::string& tail) {
    // Binary mode keeps the byte counts exact, which the expected messages rely on. The stream is
    // closed when the function returns, so the file is complete before a child opens it.
    std::ofstream out(directory_.path() / name, std::ios::binary);
    out << head;
    // One mebibyte is reused for each write, so that even the 300 MiB log doesn't have to fit in
    // the test's own memory.
    const std::string piece(1 << 20, fill);
    // The body and the step both take the smaller of what is left and the piece, and the body runs
    // before the subtraction. A size of 1000000 is below 1048576, so it takes one short write; 300
    // MiB takes 300 full ones.
    for (size_t left = size; left > 0; left -= std::min(left, piece.size()))
      out.write(piece.data(), static_cast<std::streamsize>(std::min(left, piece.size())));
    out << tail;
  }

  // Holds the data file, the logs and the output files of one test. It serves both as the default
  // working directory and as the default QSLMAP.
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
  directory_.Write("bad.adi", qso + "<CALL:5>K1ABC<NAME:10>Bob<EOR>\n" + qso);
  Run bad = Qmtool({"annotate", "bad.adi"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, annotated);
  EXPECT_EQ(bad.errors,
            "bad.adi: record 2, byte 65: the value of NAME takes in the record's end: its "
            "length is 10, and a field follows the <EOR> at byte 77 within it; --lenient repairs "
            "it\n");
  Run lenient = Qmtool({"annotate", "--lenient", "-q", "bad.adi"});
  EXPECT_EQ(lenient.status, 0);
  EXPECT_EQ(lenient.errors,
            "bad.adi: record 2, byte 65: repaired: the value of NAME runs past the next tag or the "
            "end of the file: its length taken as 3\n");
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
    EXPECT_EQ(cards.out, "Bureau and other cards\n\n" + std::string(c.destination) + ": 1 card\n" +
                             (to_route_call ? "  address: " + address + "\n" : "") +
                             "  C6AXX         20261220  1200    20M     CW" +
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
  // The first QSO names a manager but no station, which is not enough for a card. The third has
  // QSL_SENT Q, which counts as waiting just as R does.
  directory_.Write("log.adi",
                   "<QSO_DATE:8>20261220<QSL_SENT:1>R<QSL_VIA:5>W1OWN<EOR>\n"
                   "<CALL:5>T0PIR<QSO_DATE:8>20261220<BAND:3>20M<QSL_SENT:1>R<EOR>\n"
                   "<CALL:5>K1ABC<QSO_DATE:8>20261220<BAND:3>40M<QSL_SENT:1>Q<EOR>\n");
  // Kept apart from the total because the same two pieces are expected on standard output in the
  // plain form and on standard error under --csv.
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
  // Standard output holds nothing but the header and the one card, so a program can read it as CSV
  // without skipping a summary.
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
      // -q hides the note, as every note.
      {{"cards", "-q", "log.adi"},
       "Total: 0 cards in 0 groups, 0 direct, 0 bureau and other\n",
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

// A month of a log as an operator runs it: annotated with November's issue, again with
// December's, its labels listed, their cards marked as sent, and the next run listing only
// what was logged since.
TEST_F(QmtoolLogsTest, AMonthOfALog) {
  directory_.Write("november.ovl", tool::BuildDataFile(tool::ParseRouteList(
                                       "date 170 = 15 NOV 26\n"
                                       "*EA5YY   via Apartado 5, 03000 Alicante\n"
                                       "5C5CW    via EA5XX\n"
                                       "K1OWN    via W4MGR\n",
                                       "november")));
  directory_.Write("december.ovl", tool::BuildDataFile(tool::ParseRouteList(
                                       "date 170 = 15 DEC 26\n"
                                       "*EA5YY   via Apartado 5, 03000 Alicante\n"
                                       "5C5CW    via EA5YY\n"
                                       "K1OWN    via W5MGR\n",
                                       "december")));
  directory_.Write("mine.adi",
                   "<CALL:5>5C5CW <QSO_DATE:8>20261120 <QSL_SENT:1>R <QSL_SENT_VIA:1>D <EOR>\n"
                   "<CALL:5>K1OWN <QSO_DATE:8>20261121 <QSL_VIA:5>W9OWN <QSL_SENT:1>R <EOR>\n");
  ASSERT_EQ(
      Qmtool({"annotate", "mine.adi", "-o", "nov.adi", "-q", "--data", "november.ovl"}).status, 0);
  Run december =
      Qmtool({"annotate", "nov.adi", "-o", "dec.adi", "--differences", "--data", "december.ovl"});
  EXPECT_EQ(december.status, 0);
  EXPECT_EQ(december.errors,
            "nov.adi: differs: K1OWN 20261121: QSL_VIA \"W9OWN\", the list: W5MGR\n"
            "nov.adi: 2 QSOs read, 0 filled, 1 already set, 0 with a QSL_VIA that is no call, 0 "
            "with no call to send via, 0 not in the list, 0 from the base call, 0 NOT-via "
            "warnings, 0 without CALL, 0 without a date, 1 updated, 1 differing from the list\n");
  // Asked for, the differences are listed under -q too, the summary not.
  EXPECT_EQ(Qmtool({"annotate", "nov.adi", "--differences", "-q", "--data", "december.ovl"}).errors,
            "nov.adi: differs: K1OWN 20261121: QSL_VIA \"W9OWN\", the list: W5MGR\n");
  Run csv = Qmtool({"cards", "--csv", "dec.adi", "--data", "december.ovl"});
  EXPECT_EQ(csv.out,
            "via,call,qso_date,time_on,band,mode,rst_sent,qsl_sent_via,route,address,meaning,"
            "qsl_via_text\r\n"
            "EA5YY,5C5CW,20261120,,,,,D,EA5YY,\"Apartado 5, 03000 Alicante\",via,\r\n"
            "W9OWN,K1OWN,20261121,,,,,,W5MGR,,via,\r\n");
  Run marked = Qmtool({"cards", "dec.adi", "--mark-sent", "sent.adi", "--date", "20261231",
                       "--data", "december.ovl"});
  EXPECT_EQ(marked.status, 0);
  EXPECT_EQ(marked.out, "");
  EXPECT_EQ(marked.errors,
            "dec.adi: 2 cards marked sent (QSL_SENT Y, QSLSDATE 20261231) in sent.adi\n");
  std::string sent = tool::ReadWholeFile((directory_.path() / "dec.adi").string());
  for (size_t at = 0; (at = sent.find("<QSL_SENT:1>R", at)) != std::string::npos;) {
    sent.replace(at, 13, "<QSL_SENT:1>Y");
    sent.insert(sent.find("<EOR>", at), "<QSLSDATE:8>20261231 ");
  }
  EXPECT_EQ(tool::ReadWholeFile((directory_.path() / "sent.adi").string()), sent);
  directory_.Write("sent.adi", sent + "<CALL:5>5C5CW <QSO_DATE:8>20261224 <QSL_SENT:1>R <EOR>\n");
  EXPECT_EQ(Qmtool({"cards", "--csv", "sent.adi", "--data", "december.ovl"}).out,
            "via,call,qso_date,time_on,band,mode,rst_sent,qsl_sent_via,route,address,meaning,"
            "qsl_via_text\r\n"
            "EA5YY,5C5CW,20261224,,,,,,EA5YY,\"Apartado 5, 03000 Alicante\",via,\r\n");

  // What the command line cannot ask for.
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"cards", "mine.adi", "--date", "20261231"}, "--date requires --mark-sent\n"},
      {{"cards", "mine.adi", "--mark-sent", "x.adi", "--date", "20261232"},
       "--date: a day written YYYYMMDD, such as 20261231\n"},
      {{"cards", "mine.adi", "--mark-sent", "x.adi", "--csv"}, "--csv excludes --mark-sent\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Run run = Qmtool(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.errors.starts_with(c.message)) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(directory_.path() / "x.adi"));
  }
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
      "qmtool: QM170.OVL: No such file or directory; QSLMAP is not set, so the data file was "
      "looked for in the current directory; name it with --data FILE, or set QSLMAP to the "
      "directory that holds it\n";
  const std::string set = "qmtool: " + nowhere +
                          "QM170.OVL: No such file or directory; the data file was looked for as "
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

// Logs as real programs write them, each read by default and leniently: text that is no data
// specifier is kept where it stands and noted once (not under -q); what needs a guess is refused
// with the --lenient hint, and --lenient repairs it. What is written is compared byte for byte.
TEST_F(QmtoolLogsTest, LogsAsRealProgramsWriteThem) {
  struct Case {
    const char* log;
    std::vector<std::string> options;
    int status;
    const char* written;  // the fixture annotate writes; "" for nothing
    std::string errors;
  };
  const std::vector<Case> cases = {
      {"confirmation_report.adi",
       {},
       0,
       "confirmation_report.annotated.adi",
       "confirmation_report.adi: record 3, byte 405: note: \"<APP_CONFIRM_EOF>\" is no data "
       "specifier: it has no length, kept as text (so is any more of its kind, not listed)\n"},
      {"old_logger_export.adi",
       {},
       0,
       "old_logger_export.annotated.adi",
       "old_logger_export.adi: header, byte 71: note: \"<logger-support@example.net>\" is no data "
       "specifier: it has no length, kept as text (so is any more of its kind, not listed)\n"
       "old_logger_export.adi: record 1, byte 196: note: \"<Seq (S):3>\" is no data specifier: "
       "ADIF allows no blank, comma, colon, angle or curly bracket in a field name, kept as text "
       "(so is any more of its kind, not listed)\n"},
      {"old_logger_export.adi",
       {"--lenient"},
       0,
       "old_logger_export.annotated.adi",
       "old_logger_export.adi: header, byte 71: note: \"<logger-support@example.net>\" is no data "
       "specifier: it has no length, kept as text (so is any more of its kind, not listed)\n"
       "old_logger_export.adi: record 1, byte 196: note: \"<Seq (S):3>\" is no data specifier: "
       "ADIF allows no blank, comma, colon, angle or curly bracket in a field name, kept as text "
       "(so is any more of its kind, not listed)\n"},
      {"old_logger_export.adi", {"-q"}, 0, "old_logger_export.annotated.adi", ""},
      {"two_headers.adi",
       {},
       1,
       "",
       "two_headers.adi: record 2, byte 144: a second header: an <EOH> after the first header or "
       "a record; --lenient repairs it; nothing written\n"},
      {"two_headers.adi",
       {"--lenient"},
       0,
       "two_headers.lenient.adi",
       "two_headers.adi: record 2, byte 144: repaired: a second header, read as a header\n"},
      {"swallowed_end.adi",
       {},
       1,
       "",
       "swallowed_end.adi: record 1, byte 46: the value of NAME takes in the record's end: its "
       "length is 10, and a field follows the <EOR> at byte 58 within it; --lenient repairs it; "
       "nothing written\n"},
      {"swallowed_end.adi",
       {"--lenient"},
       0,
       "swallowed_end.lenient.adi",
       "swallowed_end.adi: record 1, byte 46: repaired: the value of NAME runs past the next tag "
       "or the end of the file: its length taken as 3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log + (c.options.empty() ? std::string() : " " + c.options[0]));
    std::string log = Fixture(c.log);
    directory_.Write(c.log, log);
    std::filesystem::remove(directory_.path() / "out.adi");
    std::vector<std::string> arguments = {"annotate", c.log, "-o", "out.adi"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    Run annotate = Qmtool(arguments);
    EXPECT_EQ(annotate.status, c.status);
    // The summary, the last line of a run that read the log, is another matter.
    std::string errors = annotate.errors;
    if (c.status == 0 && !errors.empty()) {
      EXPECT_NE(errors.find(": 2 QSOs read, "), std::string::npos) << errors;
      errors.erase(errors.rfind('\n', errors.size() - 2) + 1);
    }
    EXPECT_EQ(errors, c.errors);
    bool written = std::filesystem::exists(directory_.path() / "out.adi");
    EXPECT_EQ(written, *c.written != '\0');
    if (written && *c.written != '\0') {
      EXPECT_EQ(tool::ReadWholeFile((directory_.path() / "out.adi").string()), Fixture(c.written));
    }
    // cards reads the log as annotate does.
    std::vector<std::string> cards_arguments = {"cards", c.log, "--all"};
    if (c.options == std::vector<std::string>{"--lenient"}) cards_arguments.push_back("--lenient");
    EXPECT_EQ(Qmtool(cards_arguments).status, c.status);
  }
}

// No log sizes memory by what it declares or by one record, and no damage floods standard
// error: each run ends with bounded output and a bounded peak of memory (well above what the
// commands need, far below what these logs took before the bounds). The bound is on the peak
// beyond that of a run of `qmtool --version` just before: every run's peak counts the pages of
// the test process it was forked from and, in the sanitizer build, the sanitizers' runtime.
TEST_F(QmtoolLogsTest, BoundsOnValuesRecordsAndRepairs) {
  constexpr long kMostMemoryAboveIdleKb = 64L * 1024;
  std::string short_qsos;
  for (int i = 0; i < 36000; ++i) short_qsos += "<CALL:5>K1ABC<EOR>\n";
  WriteBig("billion.adi", short_qsos + "<CALL:999999999>", 1000000, 'x', "");
  WriteBig("record.adi", "<CALL:5>K1ABC<COMMENT:3>abc", size_t{300} << 20, 'x', "<EOR>\n");
  WriteBig("nuls.adi", "", size_t{20} << 20, '\0', "");
  std::string damaged;
  for (int i = 0; i < 100; ++i) damaged += "<CALL:5>K1ABC<NAME:9>Jim<EOR>\n";
  directory_.Write("damaged.adi", damaged);
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> errors;  // each line's beginning
  };
  const std::vector<Case> cases = {
      {{"annotate", "-q", "billion.adi", "-o", "out.adi"},
       1,
       {"billion.adi: record 36001, byte 684000: the value of CALL runs past the end of the file: "
        "its length is 999999999, 1000000 bytes are left; --lenient repairs it; nothing "
        "written"}},
      {{"cards", "billion.adi"},
       1,
       {"billion.adi: record 36001, byte 684000: the value of CALL runs past the end"}},
      {{"annotate", "-q", "record.adi", "-o", "out.adi"},
       1,
       {"record.adi: record 1, byte 0: the record is longer than 16777216 bytes, the most a "
        "record may be; --lenient cannot repair it; nothing written"}},
      {{"cards", "--lenient", "record.adi"},
       1,
       {"record.adi: record 1, byte 0: the record is longer than 16777216 bytes, the most a "
        "record may be; --lenient cannot repair it"}},
      {{"annotate", "-q", "--lenient", "nuls.adi"},
       1,
       {"nuls.adi: header, byte 0: repaired: a NUL byte, kept as it is (",
        "nuls.adi: header, byte 0: the record is longer than 16777216 bytes"}},
      {{"annotate", "-q", "--lenient", "damaged.adi", "-o", "out.adi"},
       0,
       {"damaged.adi: record 1, byte 13: repaired: the value of NAME runs past the next tag",
        "damaged.adi: record 2, byte 43: repaired:",
        "damaged.adi: record 3, byte 73: repaired:",
        "damaged.adi: record 4, ",
        "damaged.adi: record 5, ",
        "damaged.adi: record 6, ",
        "damaged.adi: record 7, ",
        "damaged.adi: record 8, ",
        "damaged.adi: record 9, ",
        "damaged.adi: record 10, ",
        "damaged.adi: record 11, ",
        "damaged.adi: record 12, ",
        "damaged.adi: record 13, ",
        "damaged.adi: record 14, ",
        "damaged.adi: record 15, ",
        "damaged.adi: record 16, ",
        "damaged.adi: record 17, ",
        "damaged.adi: record 18, ",
        "damaged.adi: record 19, ",
        "damaged.adi: record 20, ",
        "damaged.adi: 80 more repairs, not listed"}},
  };
  for (const Case& c : cases) {
    std::string command;
    for (const std::string& argument : c.arguments) command += " " + argument;
    SCOPED_TRACE(command);
    ChildProgram idle(QMTOOL_BINARY, {"--version"}, directory_.path().string(), std::nullopt);
    idle.CloseStdin();
    ASSERT_EQ(idle.Wait(), std::optional<int>(0));
    ChildProgram child(QMTOOL_BINARY, c.arguments, directory_.path().string(), directory_.prefix());
    child.CloseStdin();
    std::optional<int> status = child.Wait();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == c.status);
    std::vector<std::string> lines;
    std::istringstream errors(child.stderr_text());
    for (std::string line; std::getline(errors, line);) lines.push_back(line);
    EXPECT_EQ(lines.size(), c.errors.size()) << child.stderr_text().substr(0, 2000);
    for (size_t i = 0; i < std::min(lines.size(), c.errors.size()); ++i)
      EXPECT_TRUE(lines[i].starts_with(c.errors[i])) << lines[i];
    EXPECT_LT(child.peak_memory_kb() - idle.peak_memory_kb(), kMostMemoryAboveIdleKb)
        << "peak " << child.peak_memory_kb() << " KB, of a run that does nothing "
        << idle.peak_memory_kb() << " KB";
  }
}

// A log is read as a stream: from standard input for "-", from a pipe a shell names as a file,
// from a FIFO, which is never waited on (with no writer it reads as empty, and that is told);
// what is no file nor pipe is refused at once. Every run must end by itself, within the
// harness's patience, and the log comes out as it does from the file.
TEST_F(QmtoolLogsTest, ALogIsReadAsAStream) {
  tool::StringSink log;
  // Some megabytes: more than a pipe holds and than one read of the log takes.
  tool::GenerateLog(7, 20000, {"K1ABC", "OLD1AB", "9M2TZ", "5R8ZZ", "C6AXX", "W2XYZ/P", "T0PIR"},
                    log);
  directory_.Write("log.adi", log.text());
  ASSERT_EQ(mkfifo((directory_.path() / "fifo.adi").c_str(), 0600), 0);
  std::filesystem::create_directory(directory_.path() / "logs");
  MakeSocket(directory_.path() / "socket.adi");
  ASSERT_EQ(Shell("gzip -c log.adi >log.gz").status, 0);
  const Run file_annotated = Qmtool({"annotate", "log.adi"});
  const Run file_cards = Qmtool({"cards", "--all", "log.adi"});
  ASSERT_EQ(file_annotated.status, 0);
  ASSERT_GT(file_annotated.out.size(), log.text().size());
  // What follows the log's name, which the messages give as the command line does.
  auto after_name = [](const std::string& errors) {
    return errors.substr(std::min(errors.find(": "), errors.size()));
  };
  struct Streamed {
    std::string command;
    const Run& as_from_the_file;
  };
  const std::vector<Streamed> streamed = {
      {"zcat log.gz | \"$0\" annotate -", file_annotated},
      {"\"$0\" annotate <(zcat log.gz)", file_annotated},
      {"zcat log.gz | \"$0\" cards --all -", file_cards},
      {"\"$0\" cards --all <(zcat log.gz)", file_cards},
  };
  for (const Streamed& c : streamed) {
    SCOPED_TRACE(c.command);
    Run run = Shell(c.command);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(run.out == c.as_from_the_file.out);
    EXPECT_EQ(after_name(run.errors), after_name(c.as_from_the_file.errors));
  }

  const std::string empty = "fifo.adi: the log held nothing: no program had it open for writing\n";
  const std::string refusal =
      ", not a file: name a regular file, a pipe or FIFO, or - for standard input\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {{"annotate", "-q", "fifo.adi"}, 0, "", empty},
      {{"annotate", "-q", "fifo.adi", "-o", "out.adi"}, 0, "", empty},
      {{"cards", "fifo.adi"},
       0,
       "Total: 0 cards in 0 groups, 0 direct, 0 bureau and other\n",
       empty + "fifo.adi: no QSO has QSL_SENT R or Q (requested or queued); --all lists every card "
               "not sent (QSL_SENT not Y)\n"},
      {{"annotate", "logs"}, 1, "", "qmtool: logs: is a directory" + refusal},
      {{"cards", "logs"}, 1, "", "qmtool: logs: is a directory" + refusal},
      {{"cards", "/dev/null"}, 1, "", "qmtool: /dev/null: is a device" + refusal},
      {{"annotate", "socket.adi"}, 1, "", "qmtool: socket.adi: is a socket" + refusal},
  };
  for (const Case& c : cases) {
    std::string command;
    for (const std::string& argument : c.arguments) command += " " + argument;
    SCOPED_TRACE(command);
    std::filesystem::remove(directory_.path() / "out.adi");
    Run run = Qmtool(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.errors, c.errors);
    if (c.arguments.back() == "out.adi") {
      std::error_code missing;
      EXPECT_EQ(std::filesystem::file_size(directory_.path() / "out.adi", missing), 0u);
      EXPECT_FALSE(missing);
    }
  }
}

// A log of hundreds of megabytes through a pipe is read a piece at a time: the reading keeps
// to far less memory than the log. The bound is on the peak beyond a run that does nothing, and
// the sanitizer's quarantine, which would keep every buffer freed up to its own size, is off for
// the run measured.
TEST_F(QmtoolLogsTest, ALogFromAPipeIsReadInBoundedMemory) {
  constexpr long kMostMemoryAboveIdleKb = 64L * 1024;
  ChildProgram idle(QMTOOL_BINARY, {"--version"}, directory_.path().string(), std::nullopt);
  idle.CloseStdin();
  ASSERT_EQ(idle.Wait(), std::optional<int>(0));
  const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
  std::string inherited = sanitizer_options ? sanitizer_options : "";
  setenv("ASAN_OPTIONS",
         (inherited.empty() ? "" : inherited + ":").append("quarantine_size_mb=0").c_str(), 1);
  ChildProgram child(QMTOOL_BINARY, {"cards", "-"}, directory_.path().string(),
                     directory_.prefix());
  if (sanitizer_options) {
    setenv("ASAN_OPTIONS", inherited.c_str(), 1);
  } else {
    unsetenv("ASAN_OPTIONS");
  }
  std::string qsos;
  for (int i = 0; i < 20000; ++i) qsos += "<CALL:5>K1ABC<QSO_DATE:8>20261220<BAND:3>20M<EOR>\n";
  for (int i = 0; i < 256; ++i) child.Write(qsos);  // 256 MB
  child.CloseStdin();
  std::optional<int> status = child.Wait();
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0) << child.stderr_text();
  EXPECT_EQ(child.stdout_text(), "Total: 0 cards in 0 groups, 0 direct, 0 bureau and other\n");
  EXPECT_LT(child.peak_memory_kb() - idle.peak_memory_kb(), kMostMemoryAboveIdleKb)
      << "peak " << child.peak_memory_kb() << " KB, of a run that does nothing "
      << idle.peak_memory_kb() << " KB";
}

}  // namespace
}  // namespace qm::test
