// The program in a real pseudo-terminal: the screen, the line editor, paging and the ways out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#include "support/raw_image.h"
#include "support/tmux_terminal.h"

namespace qm::test {
namespace {

using Files = std::map<std::string, std::vector<uint8_t>>;

// Sample data for the tests. HELP's entry carries a reference to cell 259, which holds the file
// name QMHELP.TXT, so both numbers must change together. K1ABC has a second route in the
// continuation entry "K1ABC:", which puts the prompt after its answer on row 7, while one-route
// answers have it on row 6.
RawImage Image() {
  RawImage image;
  image.Entry("HELP?" + EncodeBlockRef(259, 32));
  image.Entry("K1ABC=W2XYZ");
  image.Entry("K1ABC:=W3ABC/P");
  image.Entry("K1ABD=W4ABD");
  image.Entry("K2H=H");
  image.Entry("K4CB=W5CB");
  image.cells[259] = "QMHELP.TXT";
  return image;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A help text of `count` lines "line 1", "line 2"...
std::vector<uint8_t> NumberedLines(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += "line " + std::to_string(n) + "\r\n";
  return Bytes(text);
}

// An empty `help` still makes a QMHELP.TXT of no bytes. A test that needs the file to be missing
// builds its own map instead.
Files WithHelp(std::vector<uint8_t> help, const RawImage& image = Image()) {
  return {{"QM170.OVL", image.Bytes()}, {"QMHELP.TXT", std::move(help)}};
}

// The trailing blank counts here: typed text follows it directly on the captured row.
const std::string kPrompt = "DX Station (Press enter to quit)? ";
// The prompt as captured: the trailing blank of an empty answer is not kept.
const std::string kEmptyPrompt = "DX Station (Press enter to quit)?";

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Either outcome below keeps the test body from running: a fatal failure in SetUp stops it
    // just as a skip does.
    if (TmuxTerminal::Available()) return;
    // CI installs tmux; there, its absence is a fault and not a reason to skip.
    if (std::getenv("CI") != nullptr) FAIL() << "tmux is not installed";
    GTEST_SKIP() << "tmux is not installed";
  }

  // After the program: its status, the terminal's modes as before, and the whole screen
  // scrolling again (the script's 30 lines end on row 24, above the cursor on row 25).
  static void ExpectEndedAndRestored(TmuxTerminal& terminal, int status) {
    EXPECT_EQ(terminal.ExitStatus(), status);
    EXPECT_EQ(terminal.ModesAfter(), terminal.ModesBefore());
    ASSERT_TRUE(terminal.PrintLinesAfterTheEnd());
    std::vector<std::string> screen = terminal.Screen();
    // A scroll region of rows 1 to 24 left in force would stop the cursor on row 24 and leave "30"
    // one row higher, in screen[22], so this row tells whether the region was reset.
    EXPECT_EQ(screen[23], "30") << terminal.Shown();
    EXPECT_EQ(screen[24], "") << terminal.Shown();
  }
};

TEST_F(TerminalTest, ClearedScreenBannerPromptEchoAndLookup) {
  TmuxTerminal terminal(WithHelp({}), "");
  // Rows count from 0, as in Screen(): the banner fills rows 0 to 6 and the prompt stands on row
  // 7.
  ASSERT_TRUE(terminal.WaitForKeys(7, kEmptyPrompt));
  std::vector<std::string> screen = terminal.Screen();
  std::vector<std::string> banner(screen.begin(), screen.begin() + 7);
  EXPECT_EQ(banner, (std::vector<std::string>{
                        "***H1, Issue 170, 01 DEC 26***", "H3.  H4", "QM170.EXE: H5.", "",
                        "        Type ? for information about this program or",
                        "        Type KIP or type DOR to read our current columns", ""}));
  // Column 34, row 7: kPrompt has 34 characters, so the cursor stands behind the blank that the
  // capture drops.
  EXPECT_EQ(terminal.Cursor(), "34,7");
  // Leading blanks and small letters are typed on purpose; the lookup must still find K1ABC.
  terminal.Type("  k1abc");
  ASSERT_TRUE(terminal.WaitForKeys(7, kPrompt + "  k1abc"));
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitForKeys(4, "K1ABC is via W2XYZ."));
  screen = terminal.Screen();
  EXPECT_EQ(screen[0], "");
  EXPECT_EQ(screen[1], "H1, H3, H6 170, 01 DEC 26,");
  // The second route, from the continuation entry, directly below the first on row 4.
  EXPECT_EQ(screen[5], "W3ABC/P");
  EXPECT_EQ(screen[7], kEmptyPrompt);
  EXPECT_EQ(screen[8], "");
  // Enter on an empty line is the regular way out, with status 0.
  terminal.Press("Enter");
  ExpectEndedAndRestored(terminal, 0);
}

TEST_F(TerminalTest, EditingKeysAndRecallOfThisRunsQueries) {
  TmuxTerminal terminal(WithHelp({}), "");
  ASSERT_TRUE(terminal.WaitForKeys(7, kEmptyPrompt));
  // Backspace, the cursor keys, Home and Ctrl-U at work on one line: "kx2" becomes "k2h".
  terminal.Type("kx2");
  // Left puts the cursor between "x" and "2", BSpace takes the "x", and End goes behind the "2"
  // for the "h" that follows.
  terminal.Press("Left BSpace End");
  terminal.Type("h");
  ASSERT_TRUE(terminal.WaitForKeys(7, kPrompt + "k2h"));
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitForKeys(4, "K2H is via Home Call."));
  // If Ctrl-U left any of this, it would show in the "k1abd" awaited below.
  terminal.Type("junk");
  terminal.Press("C-u");
  terminal.Type("1abd");
  terminal.Press("Home");
  terminal.Type("k");
  ASSERT_TRUE(terminal.WaitForKeys(6, kPrompt + "k1abd"));
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitForKeys(4, "K1ABD is via W4ABD."));
  // The list now holds k2h and k1abd, recalled as typed, in small letters. Up walks to the older
  // query and Down comes back to the newer one.
  terminal.Press("Up");
  ASSERT_TRUE(terminal.WaitForKeys(6, kPrompt + "k1abd"));
  terminal.Press("Up");
  ASSERT_TRUE(terminal.WaitForKeys(6, kPrompt + "k2h"));
  terminal.Press("Down");
  ASSERT_TRUE(terminal.WaitForKeys(6, kPrompt + "k1abd"));
  // A recalled line must also work as an answer, not just show.
  terminal.Press("Up Enter");
  ASSERT_TRUE(terminal.WaitForKeys(4, "K2H is via Home Call."));
  // A line holds 255 characters; the rest of what is typed is refused.
  terminal.Type(std::string(300, 'a'));
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitForKeys(-1, " was not found."));
  std::string shown;
  // The message is longer than the 80 columns and wraps, so the rows are joined before the query
  // in it is measured.
  for (const std::string& row : terminal.Screen()) shown += row;
  // 12 is the length of "A route for ", which puts `query` on the first letter of the echoed
  // query. The query shows in capitals, hence the search for 'A' though 'a' was typed.
  size_t query = shown.find("A route for ") + 12;
  EXPECT_EQ(shown.find_first_not_of('A', query) - query, 255u) << terminal.Shown();
  terminal.Press("Enter");
  ExpectEndedAndRestored(terminal, 0);
}

TEST_F(TerminalTest, TabCompletesACallsignOrListsTheCandidates) {
  TmuxTerminal terminal(WithHelp({}), "");
  ASSERT_TRUE(terminal.WaitForKeys(7, kEmptyPrompt));
  // K4CB is the one key that begins with K4, so Tab completes it whole and in capitals.
  terminal.Type("k4");
  terminal.Press("Tab");
  ASSERT_TRUE(terminal.WaitForKeys(7, kPrompt + "K4CB"));
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitForKeys(4, "K4CB is via W5CB."));
  // Two keys share "K1AB"; the continuation entry "K1ABC:" is no candidate of its own.
  terminal.Type("k1a");
  terminal.Press("Tab");
  ASSERT_TRUE(terminal.WaitForKeys(8, kPrompt + "K1AB"));
  // The line as typed stays on row 6, the candidates come on row 7, and a fresh prompt on row 8
  // holds the part they share.
  EXPECT_EQ(terminal.Screen()[6], kPrompt + "k1a");
  EXPECT_EQ(terminal.Screen()[7], "K1ABC  K1ABD");
  // The added letter leaves one candidate, so this Tab lists nothing and the prompt stays on row
  // 8.
  terminal.Type("c");
  terminal.Press("Tab");
  ASSERT_TRUE(terminal.WaitForKeys(8, kPrompt + "K1ABC"));
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitForKeys(4, "K1ABC is via W2XYZ."));
  // Nothing fits: the line stays as typed.
  terminal.Type("q9");
  terminal.Press("Tab");
  // The "x" typed after Tab gives the wait something to see: "q9x" shows that Tab neither changed
  // the line nor moved the prompt.
  terminal.Type("x");
  ASSERT_TRUE(terminal.WaitForKeys(7, kPrompt + "q9x"));
  // Ctrl-U first, because Enter ends the run on an empty line but would look up "q9x" otherwise.
  terminal.Press("C-u Enter");
  ExpectEndedAndRestored(terminal, 0);
}

TEST_F(TerminalTest, ViewerPagesOf23LinesOnAClearedScreen) {
  TmuxTerminal terminal(WithHelp(NumberedLines(30)), "");
  ASSERT_TRUE(terminal.WaitForKeys(7, kEmptyPrompt));
  terminal.Type("?");
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitForKeys(5, "-- Start -- ?"));
  EXPECT_EQ(terminal.Screen()[1],
            "QMHELP.TXT may be viewed with any DOS reader or printed for your use.");
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitForKeys(23, "-- More --?"));
  std::vector<std::string> screen = terminal.Screen();
  // A page takes rows 0 to 22 and its prompt row 23. The last row stays blank.
  for (int n = 1; n <= 23; ++n) EXPECT_EQ(screen[n - 1], "line " + std::to_string(n));
  EXPECT_EQ(screen[24], "");
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitForKeys(7, "-- End -- ?"));
  EXPECT_EQ(terminal.Screen()[0], "line 24");
  EXPECT_EQ(terminal.Screen()[6], "line 30");
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitForKeys(1, kEmptyPrompt));
  EXPECT_EQ(terminal.Screen()[2], "");
  // Q at a page prompt leaves the page; the prompt that follows scrolls it up within rows
  // 1 to 24, and row 25 stays blank.
  terminal.Type("?");
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitForKeys(5, "-- Start -- ?"));
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitForKeys(23, "-- More --?"));
  terminal.Type("q");
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitForKeys(23, kEmptyPrompt));
  screen = terminal.Screen();
  EXPECT_EQ(screen[0], "line 3");
  EXPECT_EQ(screen[20], "line 23");
  EXPECT_EQ(screen[21], "-- More --? q");
  EXPECT_EQ(screen[22], "");
  EXPECT_EQ(screen[24], "");
  terminal.Press("Enter");
  ExpectEndedAndRestored(terminal, 0);
}

TEST_F(TerminalTest, BytesOfTheFilesShowAsTheirGlyphs) {
  RawImage image = Image();
  // The literal is split because D, E, C and 2 are hex digits, which the \xCD escape would
  // otherwise take in. The escape sequence in it would clear the screen if it were sent raw.
  image.dates[170] =
      "\x1b[2J\xCD"
      "DEC2";
  // The lines cover, in turn: bytes above 127, an escape sequence that must show as text, tabs to
  // stops of 8 columns with control codes, a tab that fills just one column (after 7 characters),
  // and a lone LF, which shows as a glyph and ends no line.
  std::vector<uint8_t> help = Bytes(
      "\xC9\xCD\xCD\xBB \xE1\xFB\r\n"
      "\x1b[2Jgone\r\n"
      "a\tb\tc\x07\x7f\r\n"
      "1234567\tx\r\n"
      "end\nmore\r\n");
  // `shown` holds the five help rows and then the banner row, in the order the loop below collects
  // them.
  struct Case {
    const char* lang;
    std::vector<std::string> shown;
  } cases[] = {
      {"C.UTF-8",
       {"╔══╗ ß√", "←[2Jgone", "a       b       c•⌂", "1234567 x", "end◙more",
        "***H1, Issue 170, ←[2J═DEC2***"}},
      {"xx_YY.UTF-8",  // a UTF-8 locale that is not installed
       {"╔══╗ ß√", "←[2Jgone", "a       b       c•⌂", "1234567 x", "end◙more",
        "***H1, Issue 170, ←[2J═DEC2***"}},
      {"C",
       {"???? ??", "?[2Jgone", "a       b       c??", "1234567 x", "end?more",
        "***H1, Issue 170, ?[2J?DEC2***"}},
  };
  for (const Case& c : cases) {
    TmuxTerminal terminal(WithHelp(help, image), "", c.lang);
    ASSERT_TRUE(terminal.WaitForKeys(7, kEmptyPrompt));
    // Taken now, since the viewer clears the screen and the banner with it.
    std::string banner = terminal.Screen()[0];
    terminal.Type("?");
    terminal.Press("Enter");
    ASSERT_TRUE(terminal.WaitForKeys(5, "-- Start -- ?"));
    terminal.Press("Enter");
    ASSERT_TRUE(terminal.WaitForKeys(5, "-- End -- ?"));
    std::vector<std::string> screen = terminal.Screen();
    std::vector<std::string> shown(screen.begin(), screen.begin() + 5);
    shown.push_back(banner);
    EXPECT_EQ(shown, c.shown) << c.lang;
    // The first Enter leaves the end-of-text prompt, the second is the empty answer that ends the
    // run.
    terminal.Press("Enter");
    terminal.Press("Enter");
    ExpectEndedAndRestored(terminal, 0);
  }
}

TEST_F(TerminalTest, CtrlCShowsBreakAndWaitsForAKey) {
  TmuxTerminal terminal(WithHelp({}), "");
  ASSERT_TRUE(terminal.WaitForKeys(7, kEmptyPrompt));
  terminal.Type("k1a");
  ASSERT_TRUE(terminal.WaitForKeys(7, kPrompt + "k1a"));
  terminal.Press("C-c");
  ASSERT_TRUE(terminal.WaitForKeys(9, "Hit any key to return to system"));
  std::vector<std::string> screen = terminal.Screen();
  EXPECT_EQ(screen[7], kPrompt + "k1a*Break*");
  EXPECT_EQ(screen[8], "");
  // Signal 0 is not delivered; kill just reports whether the process exists.
  EXPECT_EQ(kill(terminal.Pid(), 0), 0) << "the program did not wait for a key";
  terminal.Type("x");
  // 130 is 128 plus 2, the number of SIGINT, as shells report it.
  ExpectEndedAndRestored(terminal, 130);
}

TEST_F(TerminalTest, CtrlDOnAnEmptyLineEndsTheRunAtAnyPrompt) {
  struct Case {
    // The answers lead to the prompt under test: "?" opens the viewer at its start prompt, and the
    // empty answer after it moves on to the first page.
    std::vector<std::string> answers;  // each typed and followed by Enter
    int row;
    std::string prompt;
  } cases[] = {
      {{}, 7, kEmptyPrompt},
      {{"?"}, 5, "-- Start -- ?"},
      {{"?", ""}, 23, "-- More --?"},
  };
  for (const Case& c : cases) {
    TmuxTerminal terminal(WithHelp(NumberedLines(30)), "");
    ASSERT_TRUE(terminal.WaitForKeys(7, kEmptyPrompt));
    for (const std::string& answer : c.answers) {
      terminal.Type(answer);
      terminal.Press("Enter");
    }
    ASSERT_TRUE(terminal.WaitForKeys(c.row, c.prompt));
    // On a line that holds text, Ctrl-D ends nothing.
    terminal.Type("k2");
    // Pressed between "k2" and "h", so "k2h" in the wait below proves that the line survived it.
    terminal.Press("C-d");
    terminal.Type("h");
    // The blank added here belongs to the prompt; a capture drops it as long as no answer follows.
    ASSERT_TRUE(terminal.WaitForKeys(c.row, c.prompt + " k2h"));
    // Ctrl-U empties the line, and with that Ctrl-D becomes the way out.
    terminal.Press("C-u C-d");
    ASSERT_EQ(terminal.ExitStatus(), 0) << c.prompt;
    // Nothing is reported, and what comes after the program starts on a line of its own.
    EXPECT_EQ(terminal.Screen()[c.row + 1], "") << terminal.Shown();
    EXPECT_TRUE(terminal.Cursor().starts_with("0,")) << terminal.Cursor();
    ExpectEndedAndRestored(terminal, 0);
  }
}

TEST_F(TerminalTest, FatalErrorWaitsForAKeyAndRestoresTheTerminal) {
  // Without QMHELP.TXT the start prompt still appears; the fault shows when Enter asks for the
  // first page.
  TmuxTerminal terminal({{"QM170.OVL", Image().Bytes()}}, "");
  ASSERT_TRUE(terminal.WaitForKeys(7, kEmptyPrompt));
  terminal.Type("?");
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitForKeys(5, "-- Start -- ?"));
  terminal.Press("Enter");
  ASSERT_TRUE(terminal.WaitForKeys(3, "Hit any key to return to system"));
  std::vector<std::string> screen = terminal.Screen();
  EXPECT_EQ(screen[0], "");
  EXPECT_EQ(screen[1], "File not found");
  terminal.Type("x");
  ExpectEndedAndRestored(terminal, 1);
}

TEST_F(TerminalTest, EndSignalsEndEveryWaitAndLoopAndRestoreTheTerminal) {
  // Over a million bytes, far more than a pipe holds, so a writer whose reader takes nothing must
  // block.
  Files big_help = WithHelp(NumberedLines(100000));
  // The test's end of a FIFO that the program reads or writes, held open until the run ends:
  // the program's input that never comes, or its output that is never read.
  int held = -1;
  // `setup` and `arguments` prepare files and redirections, with $D as the run's directory.
  // `reach` brings the program to the wait or loop that the signal must interrupt, and returns
  // false if it doesn't get there.
  struct Wait {
    const char* name;
    Files files;
    const char* arguments;
    const char* setup;
    std::function<bool(TmuxTerminal&)> reach;
  } waits[] = {
      {"the line editor", WithHelp({}), "", "",
       [](TmuxTerminal& t) {
         if (!t.WaitForKeys(7, kEmptyPrompt)) return false;
         t.Type("k1");
         return t.WaitForKeys(7, kPrompt + "k1");
       }},
      {"a viewer prompt", WithHelp({}), "", "",
       [](TmuxTerminal& t) {
         if (!t.WaitForKeys(7, kEmptyPrompt)) return false;
         t.Type("?");
         t.Press("Enter");
         return t.WaitForKeys(5, "-- Start -- ?");
       }},
      {"the wait for a key after a fatal error",
       {{"QM170.OVL", Image().Bytes()}},
       "",
       "",
       [](TmuxTerminal& t) {
         if (!t.WaitForKeys(7, kEmptyPrompt)) return false;
         t.Type("?");
         t.Press("Enter");
         if (!t.WaitForKeys(5, "-- Start -- ?")) return false;
         t.Press("Enter");
         return t.WaitForKeys(3, "Hit any key to return to system");
       }},
      {"a line read in the terminal's own line mode", WithHelp({}), "> $D/out", "",
       [](TmuxTerminal& t) {
         // The prompt goes to the file, so the file and not the screen tells when the program
         // waits for a line.
         return t.WaitFor([&](const auto&) {
           return t.File("out").ends_with("DX Station (Press enter to quit)? ");
         });
       }},
      {"a write that does not drain", big_help, "SH/QSL/NOPAGE '?' > $D/stuck", "mkfifo $D/stuck",
       [&held](TmuxTerminal& t) {
         return t.WaitFor([&](const auto&) {
           // Retried until the FIFO exists. Opening for reading with O_NONBLOCK succeeds without a
           // writer, and lets the blocked open at the other end proceed.
           if (held < 0) held = open(t.Path("stuck").c_str(), O_RDONLY | O_NONBLOCK);
           int waiting = 0;
           // FIONREAD gives the bytes that lie unread. At 60000 a pipe of the usual 65536 bytes is
           // nearly full and the program is about to block.
           return held >= 0 && ioctl(held, FIONREAD, &waiting) == 0 && waiting >= 60000;
         });
       }},
      {"a line read from a pipe", WithHelp({}), "< $D/silent", "mkfifo $D/silent",
       [&held](TmuxTerminal& t) {
         // The shell's open of the FIFO waits for this writer.
         if (!t.WaitFor([&](const auto&) {
               // Opening for writing with O_NONBLOCK fails as long as nobody has the FIFO open for
               // reading, so this also repeats until the shell gets there.
               if (held < 0) held = open(t.Path("silent").c_str(), O_WRONLY | O_NONBLOCK);
               return held >= 0;
             })) {
           return false;
         }
         return t.WaitForRow(7, kEmptyPrompt);
       }},
      // 64 GB of NULs, which show as nothing: a loop that would read for minutes and never waits.
      {"reading a text file to a file",
       {{"QM170.OVL", Image().Bytes()}},
       "SH/QSL/NOPAGE '?' > $D/out",
       "truncate -s 64G $D/QMHELP.TXT",
       [](TmuxTerminal& t) {
         if (t.Pid() == 0) return false;
         // This loop shows nothing that could be waited for, so the pause lets it get under way.
         std::this_thread::sleep_for(std::chrono::milliseconds(200));
         return true;
       }},
  };
  struct Ending {
    int signal;
    // 128 plus the signal's number: 15 for SIGTERM gives 143, 1 for SIGHUP gives 129.
    int status;
  } endings[] = {{SIGTERM, 143}, {SIGHUP, 129}};
  for (const Wait& wait : waits) {
    for (const Ending& ending : endings) {
      SCOPED_TRACE(std::string(wait.name) + ", signal " + std::to_string(ending.signal));
      TmuxTerminal terminal(wait.files, wait.arguments, "C.UTF-8", wait.setup);
      ASSERT_TRUE(wait.reach(terminal));
      ASSERT_EQ(kill(terminal.Pid(), ending.signal), 0);
      ExpectEndedAndRestored(terminal, ending.status);
      // Setting `held` back to -1 makes the next run open its own FIFO; the lambdas open one only
      // while it is negative.
      if (held >= 0) close(std::exchange(held, -1));
    }
  }
}

TEST_F(TerminalTest, RedirectedInputOnTheScreen) {
  Files files = WithHelp({});
  // One query, then the empty line that ends the run.
  files["input"] = Bytes("k2h\r\n\r\n");
  TmuxTerminal terminal(files, "< $D/input");
  // No key is awaited here, so the status comes first and the screen is looked at when the run is
  // over.
  ASSERT_EQ(terminal.ExitStatus(), 0);
  // The answer on the cleared screen; input from a file is not echoed.
  std::vector<std::string> screen = terminal.Screen();
  EXPECT_EQ(screen[4], "K2H is via Home Call.") << terminal.Shown();
  EXPECT_EQ(screen[6], kEmptyPrompt) << terminal.Shown();
  ExpectEndedAndRestored(terminal, 0);
}

TEST_F(TerminalTest, RedirectedOutputGetsNoTerminalControl) {
  TmuxTerminal terminal(WithHelp({}), "> $D/out");
  // The terminal's own line mode echoes what is typed; prompts go to the file.
  terminal.Type("k2h");
  terminal.Press("Enter");
  terminal.Press("Enter");
  ASSERT_EQ(terminal.ExitStatus(), 0);
  std::string out = terminal.File("out");
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
  // The line ends on both sides show that the answer stands on a line of its own and that lines
  // end in CR LF in a file too.
  EXPECT_NE(out.find("\r\nK2H is via Home Call.\r\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace qm::test
