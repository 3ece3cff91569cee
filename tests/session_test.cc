// Whole runs of the program in-process, compared byte for byte with what a redirected stdout
// receives.
#include <gtest/gtest.h>

#include "common/input_file.h"
#include "list/builder.h"
#include "list/route_list.h"
#include "support/every_kind_image.h"
#include "support/read_whole_file.h"
#include "support/session_harness.h"

namespace qm::test {
namespace {

const char* kBanner =
    "***H1, Issue 170, 01 DEC 26***\n"
    "H3.  H4\n"
    "QM170.EXE: H5.\n"
    "\n"
    "        Type ? for information about this program or \n"
    "        Type KIP or type DOR to read our current columns\n";

const char* kPrompt = "DX Station (Press enter to quit)? ";

std::string Banner() { return kBanner; }

// Runs on `image` and gives the output with CR LF turned back into "\n".
RunResult RunOn(const RawImage& image, const std::string& arguments, const std::string& input,
                const std::map<std::string, std::string>& text_files = {}) {
  RunResult run = RunInMemory(image.Bytes(), arguments, input, text_files);
  std::string text;
  for (size_t i = 0; i < run.output.size(); ++i) {
    if (run.output.compare(i, 2, "\r\n") == 0) {
      text += '\n';
      ++i;
    } else {
      text += run.output[i];
    }
  }
  return {text, run.status};
}

RunResult RunEveryKind(const std::string& arguments, const std::string& input,
                       const std::map<std::string, std::string>& text_files = {}) {
  return RunOn(EveryKindImage(), arguments, input, text_files);
}

const char* kK1abcAnswer =
    "\n"
    "H1, H3, H6 170, 01 DEC 26,\n"
    "H7\n"
    "\n"
    "K1ABC is via W2XYZ.\n"
    "W3ABC/P  \n"
    "H8\n"
    "H9\n"
    "H10\n"
    "\n"
    "H11\n"
    "H12 160, 01 JAN 26, H13 K1ABC H14\n"
    "QSL via bureau or direct.\n"
    "NOT via W9BAD       \n";

TEST(SessionTest, TypedQueryShowsEveryEntryOfItsKey) {
  RunResult run = RunInMemory(EveryKindImage().Bytes(), "", "  k1abc  \r\n\r\n");
  EXPECT_EQ(run.output, Crlf(Banner() + "\n" + kPrompt + kK1abcAnswer + "\n" + kPrompt));
  EXPECT_EQ(run.status, 0);
}

TEST(SessionTest, HeadingFlagsStartAfreshForEachTypedQuery) {
  RunResult run = RunEveryKind("", "k1abc\r\nk1abc\r\n\r\n");
  EXPECT_EQ(run.output, Banner() + "\n" + kPrompt + kK1abcAnswer + "\n" + kPrompt + kK1abcAnswer +
                            "\n" + kPrompt);
}

TEST(SessionTest, OneShotFollowsReferencesUntilTheyComeBack) {
  RunResult run = RunEveryKind("k5ref", "");
  EXPECT_EQ(run.output, Banner() +
                            "\n"
                            "\n"
                            "H1, H3, H6 170, 01 DEC 26,\n"
                            "H7\n"
                            "\n"
                            "K5REF is via W6REF.\n"
                            "\n"
                            "W6REF: QSL via W8MGR *K5REF -o more \n"
                            "\n"
                            "K5REF: W6REF   \n"
                            "\n");
  EXPECT_EQ(run.status, 0);
}

TEST(SessionTest, AnswerLinesOfOneShotQueries) {
  struct Case {
    const char* arguments;
    const char* line;  // the last line of the answer
  } cases[] = {
      {"k2h", "K2H is via Home Call."},
      {"k3p", "K3P is via a Pirate named Zorb.  Sorry about that!."},
      {"k4cb", "K4CB is via ABCDEF: HI or later CBA."},
      {"k6not", "K6NOT is NOT via W7XX."},
      {"*a1", "A1: FIRST *B1   "},  // the cycle back to *A1 ends there
      {"nosuch", "A route for NOSUCH was not found."},
      {"k2h extra words", "K2H is via Home Call."},
      {"sh/qsl/nopage k2h", "K2H is via Home Call."},
      {"k2h/nopage", "K2H is via Home Call."},
  };
  for (const Case& c : cases) {
    RunResult run = RunEveryKind(c.arguments, "");
    std::string expected = std::string("\n") + c.line + "\n\n";
    ASSERT_GE(run.output.size(), expected.size());
    EXPECT_EQ(run.output.substr(run.output.size() - expected.size()), expected) << c.arguments;
    EXPECT_EQ(run.output.find("*A1 is via SECOND"), std::string::npos);
    EXPECT_EQ(run.status, 0);
  }
}

TEST(SessionTest, NotViaRouteNeverReadsAsARoute) {
  // An "@" entry as a continuation line, in the older-issue form and as a follow-up.
  RawImage image;
  image.dates[160] = "01 JAN 26";
  image.cells[256] = "W9BAD";
  image.cells[257] = "W7XX";
  image.Entry("*W8F@" + EncodeBlockRef(256, 32));
  image.FillWithDistinctKeys(3);
  image.Entry("K8A=*W8F");
  image.Entry("K8A:@" + EncodeBlockRef(256, 32));
  image.Entry("K8A:@" + EncodeBlockRef(257, 32), 160);
  RunResult run = RunOn(image, "k8a", "");
  EXPECT_EQ(run.output, Banner() +
                            "\n"
                            "\n"
                            "H1, H3, H6 170, 01 DEC 26,\n"
                            "H7\n"
                            "\n"
                            "K8A is via W8F.\n"
                            "NOT via W9BAD       \n"
                            "H8\n"
                            "H9\n"
                            "H10\n"
                            "\n"
                            "H11\n"
                            "H12 160, 01 JAN 26, H13 K8A H14\n"
                            "NOT via W7XX.\n"
                            "\n"
                            "W8F: NOT via W9BAD       \n"
                            "\n");
}

TEST(SessionTest, QuitWordAndEmptyInput) {
  struct Case {
    const char* arguments;
    const char* input;
    const char* output;  // after the banner
  } cases[] = {
      {"", "\r\n", "\nDX Station (Press enter to quit)? "},
      {"/q", "\r\nq\r\n",
       "\nDX Station (Q to quit)? A route for . was not found.\n\nDX Station (Q to quit)? "},
      {"", "q\r\n\r\n",
       "\nDX Station (Press enter to quit)? A route for Q was not found.\n\n"
       "DX Station (Press enter to quit)? "},
      {"", "k2h,x\r\n\"\r\n", "\nDX Station (Press enter to quit)? \nRedo from start\n to quit)? "},
      {"@", "\r\n", "\nDX Station (Press enter to quit)? "},
  };
  for (const Case& c : cases) {
    RunResult run = RunEveryKind(c.arguments, c.input);
    EXPECT_EQ(run.output, Banner() + c.output) << c.arguments << "|" << c.input;
    EXPECT_EQ(run.status, 0);
  }
}

TEST(SessionTest, PresetQueryComesFirst) {
  RunResult run = RunEveryKind("@k1abc", "\r\n");
  EXPECT_EQ(run.output, Banner() + "\n" + kK1abcAnswer + "\n" + kPrompt);
}

TEST(SessionTest, EndOfInputAtThePromptIsFatal) {
  RunResult run = RunEveryKind("", "k2h\r\n");
  EXPECT_EQ(run.output.substr(run.output.size() - strlen(kPrompt) - 24),
            std::string(kPrompt) + "\nInput past end of file\n");
  EXPECT_EQ(run.status, 1);
}

TEST(SessionTest, DataFileOfAnotherIssueIsRefused) {
  RawImage foreign = EveryKindImage();
  foreign.header[2] = foreign.header[17] = "171";
  RawImage unchecked = EveryKindImage();
  unchecked.header[17] = "1 70";
  for (const std::vector<uint8_t>& bytes :
       {foreign.Bytes(), unchecked.Bytes(), std::vector<uint8_t>()}) {
    RunResult run = RunInMemory(bytes, "k1abc", "");
    EXPECT_EQ(run.output, "QM170.OVL missing or corrupt. Program terminated.\r\n");
    EXPECT_EQ(run.status, 1);
  }
}

// The answer's lines that name a call: the sentences and compact lines, in order.
std::vector<std::string> CallLines(const std::string& output) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Redirected input is not echoed, so an answer may follow its prompt on the same line.
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    if (line.find(" is via ") != std::string::npos ||
        line.find(" is NOT via ") != std::string::npos ||
        line.find(" was not found.") != std::string::npos) {
      size_t prompt = line.find("? ");
      lines.push_back(prompt == std::string::npos ? line : line.substr(prompt + 2));
    }
    start = end + 1;
  }
  return lines;
}

TEST(BrowseTest, StepsOverEveryKind) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* input;
    Lines lines;
  } cases[] = {
      // Before any lookup "+" and "-" land on the first record.
      {"+\r\n", {"*A1 is via FIRST *B1."}},
      {"-\r\n", {"*A1 is via FIRST *B1."}},
      // "+" passes over the continuation entries of K1ABC.
      {"k1abc\r\n+\r\n", {"K1ABC is via W2XYZ.", "K2H is via Home Call."}},
      // "-" lands on the last entry of the previous key; the search then finds its first entry;
      // the "?" key HELP before K1ABC is passed over.
      {"k2h\r\n-\r\n-\r\n",
       {"K2H is via Home Call.", "K1ABC is via W2XYZ.",
        "*W6REF is via QSL via W8MGR *K5REF -o more."}},
      // After a query that was not found: "+" shows the key where the search stopped.
      {"k1abd\r\n+\r\n", {"A route for K1ABD was not found.", "K2H is via Home Call."}},
  };
  for (const Case& c : cases) {
    RunResult run = RunEveryKind("", std::string(c.input) + "\r\n");
    EXPECT_EQ(CallLines(run.output), c.lines) << c.input;
  }
}

// The answer to a key with a single entry of the current issue, in normal mode.
std::string Sentence(const std::string& call, const std::string& route) {
  return "\nH1, H3, H6 170, 01 DEC 26,\nH7\n\n" + call + " is via " + route + ".\n";
}

TEST(BrowseTest, StepsAfterFollowUpsComeFromTheTypedKey) {
  // K1 has a continuation and a follow-up; the follow-ups of K3 chain.
  RawImage image;
  image.Entry("*R1=ONE");
  image.Entry("*R2=*R3");
  image.Entry("*R3=THREE");
  image.FillWithDistinctKeys(7);
  image.Entry("J1=JAY");
  image.Entry("K1=*R1");
  image.Entry("K1:=MORE");
  image.Entry("K2=TWO");
  image.Entry("K3=*R2");
  image.Entry("M1=EM");
  image.Entry("N1=EN");
  const std::string k1 = Sentence("K1", "R1") + "MORE        \n\nR1: ONE         \n\n" + kPrompt;
  const std::string k3 =
      Sentence("K3", "R2") + "\nR2: R3         \n\nR3: THREE       \n\n" + kPrompt;
  RunResult run = RunOn(image, "", "k1\r\n-\r\nk1\r\n+\r\nk3\r\n-\r\nk3\r\n+\r\n\r\n");
  EXPECT_EQ(run.output, Banner() + "\n" + kPrompt + k1 + Sentence("J1", "JAY") + "\n" + kPrompt +
                            k1 + Sentence("K2", "TWO") + "\n" + kPrompt + k3 +
                            Sentence("K2", "TWO") + "\n" + kPrompt + k3 + Sentence("M1", "EM") +
                            "\n" + kPrompt);
  EXPECT_EQ(run.status, 0);
}

TEST(BrowseTest, WalkOverTheSampleBothWays) {
  std::string list = tool::ReadWholeFile(std::string(QM_SOURCE_DIR) + "/data/sample.routes");
  std::vector<uint8_t> sample = tool::BuildDataFile(tool::ParseRouteList(list, "sample.routes"));
  struct Case {
    const char* input;
    std::vector<std::string> lines;
  } cases[] = {
      {"9m2tz\r\n-\r\n-\r\n-\r\n",
       {"9M2TZ is via N4DXM.", "5R8ZZ is via DL2BRV.", "3D2QX is via W5QRM.",
        "*W5QRM is via DL2BRV or direct."}},
      {"9m2tz\r\n+\r\n+\r\n+\r\n",
       {"9M2TZ is via N4DXM.", "A61SAMPLE/P is via OH2QSLMGR.", "C6AXX is NOT via K2FAKE.",
        "FO0XYZ is via Coral DX Group, Box 5, Lagoon Bay."}},
  };
  for (const Case& c : cases) {
    RunResult run = RunInMemory(sample, "", std::string(c.input) + "\r\n");
    std::erase(run.output, '\r');
    EXPECT_EQ(CallLines(run.output), c.lines) << c.input;
    EXPECT_EQ(run.status, 0);
  }
}

TEST(BrowseTest, TheThirtiethStepIsLookedUpAsText) {
  RawImage image;
  image.FillWithDistinctKeys(0);
  std::string input;
  for (int i = 0; i < 31; ++i) input += "+\r\n";
  RunResult run = RunOn(image, "", input + "\r\n");
  std::vector<std::string> lines = CallLines(run.output);
  ASSERT_EQ(lines.size(), 31U);
  EXPECT_EQ(lines[28], "C10028 is via X.");
  EXPECT_EQ(lines[29], "A route for + was not found.");
  EXPECT_EQ(lines[30], "A route for + was not found.");
}

TEST(BrowseTest, AtTheEndsTheStepStays) {
  RawImage image;
  image.Entry("A1=ONE");
  image.Entry("B1=TWO");
  image.FillWithDistinctKeys(1);
  image.Entry("ZZ=LAST");
  RunResult run = RunOn(image, "", "zz\r\n+\r\n-\r\na1\r\n-\r\n\r\n");
  // From the last record "-" starts two before it, so the single entry C30355 is passed over.
  EXPECT_EQ(CallLines(run.output),
            (std::vector<std::string>{"ZZ is via LAST.", "ZZ is via LAST.", "C30354 is via X.",
                                      "A1 is via ONE.", "A1 is via ONE."}));
}

TEST(BrowseTest, HeldAtAnEndOnATextFileOrEmptyKeyTheStepEnds) {
  // The first record has an empty key and the last is a "?" entry: held there, a step would
  // otherwise walk on the spot for ever.
  RawImage image;
  image.cells[256] = "END.TXT";
  image.Entry("=EMPTY");
  image.FillWithDistinctKeys(1);
  image.Entry("ZZ?" + EncodeBlockRef(256, 32));
  RunResult run =
      RunOn(image, "/q", "-\r\nc30356\r\n+\r\nq\r\nq\r\n", {{"END.TXT", "the end\r\n"}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(CallLines(run.output),
            (std::vector<std::string>{"A route for . was not found.", "C30356 is via X."}));
  EXPECT_NE(run.output.find("END.TXT may be viewed"), std::string::npos);
}

std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// The HELP entry names QMHELP.TXT.
TEST(ViewerTest, OneShotPrintsTheWholeFileUnderATitle) {
  RunResult run = RunEveryKind("?", "", {{"QMHELP.TXT", NumberedLines(30)}});
  std::string listing;
  for (int i = 1; i <= 30; ++i) listing += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(run.output, Banner() + "\n        ***** QMHELP.TXT *****\n" + listing + "\n");
  EXPECT_EQ(run.status, 0);
}

TEST(ViewerTest, PagesOf23Lines) {
  const std::string intro =
      "\nQMHELP.TXT may be viewed with any DOS reader or printed for your use.\n\n"
      "Press Enter to view the file or type Q to return to the program.\n\n-- Start -- ? ";
  std::string page1;
  for (int i = 1; i <= 23; ++i) page1 += "line " + std::to_string(i) + "\n";
  struct Case {
    int lines;
    const char* answers;
    std::string shown;  // after the introduction, up to the next query prompt
  } cases[] = {
      {24, "\r\n\r\n\r\n", page1 + "-- More --? line 24\n-- End -- ? \n"},
      {23, "\r\n\r\n\r\n", page1 + "-- More --? -- End -- ? \n"},
      {24, "\r\nq\r\n", page1 + "-- More --? \n"},
      {24, "Q\r\n", "\n"},
      {0, "\r\n  \r\n", "-- End -- ? \n"},
  };
  for (const Case& c : cases) {
    RunResult run = RunEveryKind("", std::string("?\r\n") + c.answers + "\r\n",
                                 {{"QMHELP.TXT", NumberedLines(c.lines)}});
    EXPECT_EQ(run.output, Banner() + "\n" + kPrompt + intro + c.shown + kPrompt)
        << c.lines << " " << c.answers;
  }
}

TEST(ViewerTest, FileThatCannotBeShownEndsTheProgram) {
  // Q at the first prompt opens nothing, so a missing file does no harm.
  EXPECT_EQ(RunEveryKind("", "?\r\nq\r\n\r\n").status, 0);
  RunResult run = RunEveryKind("", "?\r\n\r\n");
  EXPECT_TRUE(run.output.ends_with("-- Start -- ? \nFile not found\n")) << run.output;
  EXPECT_EQ(run.status, 1);
  // One-shot: the title line comes before the failure.
  run = RunEveryKind("help", "");
  EXPECT_TRUE(run.output.ends_with("\n        ***** QMHELP.TXT *****\n\nFile not found\n"))
      << run.output;
  RawImage wild = EveryKindImage();
  wild.cells[259] = "QM*.TXT";
  run = RunOn(wild, "help", "");
  EXPECT_TRUE(run.output.ends_with("*****\n\nBad file name\n")) << run.output;
}

// A text file's name that leads out of the data file's directory is never opened, even where a
// file of that name is there to read.
TEST(ViewerTest, NameThatLeadsElsewhereIsABadFileName) {
  for (const std::string name :
       {"../SECRET.TX", "/ETC/SECRET", "SUB/QMHELP.TX", "SUB\\QMHELP.TX", ".", ".."}) {
    RawImage image = EveryKindImage();
    image.cells[259] = name;
    for (const char* arguments : {"help", ""}) {
      RunResult run = RunOn(image, arguments, "?\r\n\r\n", {{name, "secret\r\n"}});
      EXPECT_EQ(run.output.find("secret"), std::string::npos) << name << "\n" << run.output;
      EXPECT_TRUE(run.output.ends_with("\nBad file name\n")) << name << "\n" << run.output;
      EXPECT_EQ(run.status, 1);
    }
  }
}

// A blank right after the cluster's prefix leaves an empty one-shot query; it is looked up as
// the empty text, like any other, against the entry decoded last (none yet).
TEST(SessionTest, EmptyOneShotQueryIsLookedUp) {
  RunResult run = RunEveryKind("sh/qsl/nopage  k1abc", "");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.output.ends_with("\nRec type unknown.\n\n")) << run.output;
  // Nothing was read before: the entry in the cursor has no issue to name.
  EXPECT_NE(run.output.find("\nH12 , "), std::string::npos) << run.output;
}

TEST(SessionTest, HeadingsOfEntriesThatChangeIssue) {
  // Each change of issue shows a full heading; the gap after the current-issue heading and the
  // older-issue preamble appear once per typed query.
  RawImage image;
  image.dates[160] = "01 JAN 26";
  image.FillWithDistinctKeys(5);
  image.Entry("K9X=A");
  image.Entry("K9X:=B", 160);
  image.Entry("K9X:=C");
  image.Entry("K9X:=D", 160);
  image.Entry("K9X:=E", 160);
  RunResult run = RunOn(image, "k9x", "");
  EXPECT_EQ(run.output, Banner() +
                            "\n"
                            "\n"
                            "H1, H3, H6 170, 01 DEC 26,\n"
                            "H7\n"
                            "\n"
                            "K9X is via A.\n"
                            "H8\n"
                            "H9\n"
                            "H10\n"
                            "\n"
                            "H11\n"
                            "H12 160, 01 JAN 26, H13 K9X H14\n"
                            "B.\n"
                            "\n"
                            "H1, H3, H6 170, 01 DEC 26,\n"
                            "H7\n"
                            "K9X is via C.\n"
                            "\n"
                            "H11\n"
                            "H12 160, 01 JAN 26, H13 K9X H14\n"
                            "D.\n"
                            "E          \n"
                            "\n");
}

TEST(SessionTest, BlankCommandLineIsInteractive) {
  RunResult run = RunEveryKind("   ", "\r\n");
  EXPECT_EQ(run.output, Banner() + "\n" + kPrompt);
  EXPECT_EQ(run.status, 0);
}

}  // namespace
}  // namespace qm::test
