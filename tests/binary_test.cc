// The real qm170 binary, run as a DX cluster runs it: arguments, QSLMAP, redirected stdin and
// stdout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/process_harness.h"
#include "support/raw_image.h"
#include "support/temp_directory.h"

namespace qm::test {
namespace {

// Gives each test a fresh directory whose "data" subdirectory holds a small data file, and runs
// the built binary against it. The data file sits one level down so that the directory itself, and
// names glued to "data" without a slash, lead to no file.
class BinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_.path() / "data");
    RawImage image;
    // The HELP? entry refers to cell 256, which is filled below with the name of the text file. No
    // such file is written here; the test that shows it adds its own.
    image.Entry("HELP?" + EncodeBlockRef(256, 32));
    image.Entry("K1ABC=*W2XYZ");
    image.Entry("K2AA=W3BB");
    image.cells[256] = "QMHELP.TXT";
    dir_.Write("data/QM170.OVL", image.Bytes());
  }

  // Without a value for `qslmap` the variable is unset in the child, which is not the same as a
  // prefix that leads elsewhere.
  ProcessResult Run(const std::vector<std::string>& arguments, const std::string& input,
                    const std::optional<std::string>& qslmap) {
    return RunProcess(QM170_BINARY, arguments, input, qslmap, dir_.path().string());
  }
  // The closing slash matters, because the program adds the file name to the prefix without a
  // separator.
  std::string DataPrefix() { return (dir_.path() / "data").string() + "/"; }

  TempDirectory dir_;
};

// H1, H3, H4 and H5 are the image's header strings, each standing for its own number, so a banner
// line that takes the wrong string shows at once.
const char* kBanner =
    "***H1, Issue 170, 01 DEC 26***\r\n"
    "H3.  H4\r\n"
    "QM170.EXE: H5.\r\n"
    "\r\n"
    "        Type ? for information about this program or \r\n"
    "        Type KIP or type DOR to read our current columns\r\n";

TEST_F(BinaryTest, ClusterQueryOnTheCommandLine) {
  // The two arguments are joined and upper-cased to "SH/QSL/NOPAGE K1ABC", and start-up strips the
  // first 14 characters, which leaves the one-shot query K1ABC.
  ProcessResult run = Run({"SH/QSL/NOPAGE", "k1abc"}, "", DataPrefix());
  EXPECT_EQ(run.output, std::string(kBanner) +
                            "\r\n"
                            "\r\n"
                            "H1, H3, H6 170, 01 DEC 26,\r\n"
                            "H7\r\n"
                            "\r\n"
                            "K1ABC is via W2XYZ.\r\n"
                            "\r\n"  // the pass of the follow-up *W2XYZ, absent and silent
                            "\r\n");
}

TEST_F(BinaryTest, InteractiveOverAPipe) {
  // Unix line ends; the answers are not echoed, so output goes on after each prompt.
  ProcessResult run = Run({}, "k2aa\nnosuch\n\n", DataPrefix());
  // The issue lines H1 to H7 come with the first answer only; the second query goes straight to
  // its result. The empty line at the end of the input is what ends the run normally.
  EXPECT_EQ(run.output,
            std::string(kBanner) +
                "\r\nDX Station (Press enter to quit)? \r\n"
                "H1, H3, H6 170, 01 DEC 26,\r\nH7\r\n\r\nK2AA is via W3BB.\r\n"
                "\r\nDX Station (Press enter to quit)? A route for NOSUCH was not found.\r\n"
                "\r\nDX Station (Press enter to quit)? ");
  EXPECT_EQ(run.status, 0);
}

TEST_F(BinaryTest, QslmapIsGluedToTheNameAsItStands) {
  // Unset: the current directory.
  EXPECT_EQ(Run({"k2aa"}, "", std::nullopt).output,
            "QM170.OVL missing or corrupt. Program terminated.\r\n");
  // Without a trailing "/": the prefix and the name run together.
  std::string prefix = (dir_.path() / "data").string();
  // The path becomes ".../dataQM170.OVL", a name beside the data directory, where nothing exists.
  ProcessResult run = Run({"k2aa"}, "", prefix);
  std::string path = prefix + "QM170.OVL";
  // This message is 40 characters long, so a path of 40 still shares the 80-column line with it,
  // and one of 41 forces the break.
  std::string message = " missing or corrupt. Program terminated.";
  // Path and message are two pieces: a long path puts the message on a line of its own.
  std::string line_break = path.size() + message.size() > 80 ? "\r\n" : "";
  EXPECT_EQ(run.output, path + line_break + message + "\r\n");
  EXPECT_EQ(run.status, 1);
  // A directory that does not exist.
  run = Run({"k2aa"}, "", (dir_.path() / "nowhere").string() + "/");
  // A missing directory is a fatal error with its own report, unlike a missing file in an existing
  // directory, which gets the start-up message.
  EXPECT_EQ(run.output, "\r\nPath not found\r\n");
  EXPECT_EQ(run.status, 1);
}

TEST_F(BinaryTest, TextFilesAreFoundIgnoringCase) {
  // The name on disk differs in case from the cell's QMHELP.TXT, and the title below still shows
  // the cell's spelling.
  dir_.Write("data/QmHelp.txt", "Help text\r\nsecond line\r\n");
  ProcessResult run = Run({"?"}, "", DataPrefix());
  EXPECT_TRUE(run.output.ends_with(
      "\r\n        ***** QMHELP.TXT *****\r\nHelp text\r\nsecond line\r\n\r\n"))
      << run.output;
  EXPECT_EQ(run.status, 0);
}

TEST_F(BinaryTest, OnlyHelpOrVersionAloneIsNotAQuery) {
  // An extra argument, even an empty one, or a blank inside the word turns the option into a
  // lookup. So does upper case, since the comparison is exact.
  struct Case {
    std::vector<std::string> arguments;
    const char* not_found;  // the query it is looked up as; null: usage or version
  } cases[] = {
      {{"--help"}, nullptr},
      {{"--version"}, nullptr},
      {{"-H"}, "-H"},
      {{"--HELP2"}, "--HELP2"},
      {{"--HELP"}, "--HELP"},
      {{"--help", "K1ABC"}, "--HELP"},
      {{"--help", ""}, "--HELP"},
      {{" --version"}, "--VERSION"},
      {{"--version "}, "--VERSION"},
      {{"SH/QSL/NOPAGE", "--help"}, "--HELP"},
      {{"-V"}, "-V"},
  };
  const std::string usage = "Usage: qm170 [CALL [WORDS...]]\n";
  const std::string version = std::string("qm170 ") + QM170_VERSION + "\n";
  for (const Case& c : cases) {
    ProcessResult run = Run(c.arguments, "", DataPrefix());
    // The brackets make blanks in the argument visible, and the number tells {"--help", "K1ABC"}
    // from a lone "--help".
    std::string label = "[" + c.arguments[0] + "] and " + std::to_string(c.arguments.size() - 1);
    // A route that is not found is a normal answer, so the status is 0 in these cases too.
    EXPECT_EQ(run.status, 0) << label;
    if (c.not_found == nullptr) {
      if (c.arguments[0] == "--version") {
        EXPECT_EQ(run.output, version);
      } else {
        EXPECT_TRUE(run.output.starts_with(usage)) << run.output;
        EXPECT_NE(run.output.find("qm170 SH/QSL/NOPAGE CALL"), std::string::npos) << run.output;
      }
    } else {
      EXPECT_EQ(run.output,
                std::string(kBanner) + "\r\nA route for " + c.not_found + " was not found.\r\n\r\n")
          << label;
    }
  }
}

TEST_F(BinaryTest, StatusAfterAFatalError) {
  // The input stops after one answer with no empty line to quit, so the next prompt meets the end
  // of the input and the run fails.
  ProcessResult run = Run({}, "k2aa\n", DataPrefix());
  EXPECT_TRUE(run.output.ends_with("? \r\nInput past end of file\r\n")) << run.output;
  EXPECT_EQ(run.status, 1);
}

}  // namespace
}  // namespace qm::test
