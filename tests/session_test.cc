// Whole runs of the program in-process, compared byte for byte with what a redirected stdout
// receives.
#include <gtest/gtest.h>

#include "raw_image.h"
#include "session_harness.h"

namespace qm::test {
namespace {

std::string Ref(int n) { return EncodeBlockRef(n, 32); }

// A small index that holds every kind of entry, in key order.
RawImage ShowcaseImage() {
  RawImage image;
  image.dates[160] = "01 JAN 26";
  image.Entry("*A1=FIRST");
  image.Entry("*A1:=SECOND");
  image.Entry("*K5REF=*W6REF");
  image.Entry("*W6REF>" + Ref(2));
  image.Entry("HELP?" + Ref(259));
  image.Entry("K1ABC<" + Ref(256));
  image.Entry("K1ABC:=W3ABC/P");
  image.Entry("K1ABC:>" + Ref(1), 160);
  image.Entry("K1ABC:@" + Ref(257), 160);
  image.Entry("K2H=H");
  image.Entry("K3P=PIRATE");
  image.Entry("K4CB<" + Ref(260));
  image.Entry("K5REF=*W6REF");
  image.Entry("K6NOT@" + Ref(258));
  image.blocks[1] = "QSL via  bureau   or direct";
  image.blocks[2] = "QSL via W8MGR *K5REF -o more";
  image.cells[256] = "W2XYZ";
  image.cells[257] = "W9BAD";
  image.cells[258] = "W7XX";
  image.cells[259] = "QMHELP.TXT";
  image.cells[260] = "ABCDEFGHICB)";
  return image;
}

const char* kBanner =
    "***H1, Issue 170, 01 DEC 26***\n"
    "H3.  H4\n"
    "QM170.EXE: H5.\n"
    "\n"
    "        Type ? for information about this program or \n"
    "        Type KIP or type DOR to read our current columns\n";

const char* kPrompt = "DX Station (Press enter to quit)? ";

std::string Banner() { return kBanner; }

// Runs on the showcase and gives the output with CR LF turned back into "\n".
RunResult RunShowcase(const std::string& arguments, const std::string& input,
                      const std::map<std::string, std::string>& text_files = {}) {
  RunResult run = RunInMemory(ShowcaseImage().Bytes(), arguments, input, text_files);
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
    "W9BAD       \n";

TEST(SessionTest, TypedQueryShowsEveryEntryOfItsKey) {
  RunResult run = RunInMemory(ShowcaseImage().Bytes(), "", "  k1abc  \r\n\r\n");
  EXPECT_EQ(run.output, Crlf(Banner() + "\n" + kPrompt + kK1abcAnswer + "\n" + kPrompt));
  EXPECT_EQ(run.status, 0);
}

TEST(SessionTest, HeadingFlagsStartAfreshForEachTypedQuery) {
  RunResult run = RunShowcase("", "k1abc\r\nk1abc\r\n\r\n");
  EXPECT_EQ(run.output, Banner() + "\n" + kPrompt + kK1abcAnswer + "\n" + kPrompt + kK1abcAnswer +
                            "\n" + kPrompt);
}

TEST(SessionTest, OneShotFollowsReferencesUntilTheyComeBack) {
  RunResult run = RunShowcase("k5ref", "");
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
      {"*a1", "*A1 is via FIRST."},
      {"nosuch", "A route for NOSUCH was not found."},
      {"k2h extra words", "K2H is via Home Call."},
      {"sh/qsl/nopage k2h", "K2H is via Home Call."},
      {"k2h/nopage", "K2H is via Home Call."},
  };
  for (const Case& c : cases) {
    RunResult run = RunShowcase(c.arguments, "");
    std::string expected = std::string("\n") + c.line + "\n\n";
    ASSERT_GE(run.output.size(), expected.size());
    EXPECT_EQ(run.output.substr(run.output.size() - expected.size()), expected) << c.arguments;
    EXPECT_EQ(run.output.find("*A1 is via SECOND"), std::string::npos);
    EXPECT_EQ(run.status, 0);
  }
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
    RunResult run = RunShowcase(c.arguments, c.input);
    EXPECT_EQ(run.output, Banner() + c.output) << c.arguments << "|" << c.input;
    EXPECT_EQ(run.status, 0);
  }
}

TEST(SessionTest, PresetQueryComesFirst) {
  RunResult run = RunShowcase("@k1abc", "\r\n");
  EXPECT_EQ(run.output, Banner() + "\n" + kK1abcAnswer + "\n" + kPrompt);
}

TEST(SessionTest, EndOfInputAtThePromptIsFatal) {
  RunResult run = RunShowcase("", "k2h\r\n");
  EXPECT_EQ(run.output.substr(run.output.size() - strlen(kPrompt) - 24),
            std::string(kPrompt) + "\nInput past end of file\n");
  EXPECT_EQ(run.status, 1);
}

TEST(SessionTest, DataFileOfAnotherIssueIsRefused) {
  RawImage foreign = ShowcaseImage();
  foreign.header[2] = foreign.header[17] = "171";
  RawImage unchecked = ShowcaseImage();
  unchecked.header[17] = "1 70";
  for (const std::vector<uint8_t>& bytes :
       {foreign.Bytes(), unchecked.Bytes(), std::vector<uint8_t>()}) {
    RunResult run = RunInMemory(bytes, "k1abc", "");
    EXPECT_EQ(run.output, "QM170.OVL missing or corrupt. Program terminated.\r\n");
    EXPECT_EQ(run.status, 1);
  }
}

}  // namespace
}  // namespace qm::test
