/*
 * Checks the exact bytes TerminalOutput sends, control sequences included, by giving it one end of
 * a pipe or pseudo-terminal and reading the other. Shown covers a single text from a given column;
 * tests that depend on several calls hold a Capture themselves. Where the output lives in an inner
 * block, the bytes are read after its destructor, which may write too.
 */
#include "console/terminal_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <memory>

#include "console/console.h"
#include "support/memory_devices.h"

namespace qm {
namespace {

// Everything written to one end of a pipe, or of a pseudo-terminal of `rows` rows.
class Capture {
 public:
  explicit Capture(int rows = 0) {
    if (rows == 0) {
      EXPECT_EQ(pipe(fds_), 0);
    } else {
      winsize size{};
      size.ws_row = static_cast<unsigned short>(rows);
      size.ws_col = 80;
      EXPECT_EQ(openpty(&fds_[0], &fds_[1], nullptr, nullptr, &size), 0);
      // Raw modes switch off output processing, which would otherwise turn "\n" into "\r\n" and
      // alter the bytes being compared.
      termios modes;
      tcgetattr(fds_[1], &modes);
      cfmakeraw(&modes);
      tcsetattr(fds_[1], TCSANOW, &modes);
    }
    // The Capture keeps the writing end open, so a blocking read would wait forever once the data
    // is used up; this way it fails and ends the loop in Taken.
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  ~Capture() {
    close(fds_[0]);
    close(fds_[1]);
  }
  int fd() const { return fds_[1]; }

  std::string Taken() {
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = read(fds_[0], chunk, sizeof chunk)) > 0;) text.append(chunk, n);
    return text;
  }

 private:
  int fds_[2];
};

// The dots move the cursor to `column` and are cut off again, one byte each. This holds up to
// column 80, as the dots alone then cause no line break.
std::string Shown(const std::string& text, bool utf8, int column = 0) {
  Capture capture;
  {
    TerminalOutput output(capture.fd(), utf8);
    output.Write(std::string(column, '.'));
    output.Write(text);
    output.Flush();
  }
  return capture.Taken().substr(column);
}

TEST(TerminalOutputTest, EveryByteShowsAsAVisibleCharacter) {
  struct Case {
    std::string text;
    bool utf8;
    int column;
    std::string shown;
  } cases[] = {
      {"K1ABC is via W2XYZ.", true, 0, "K1ABC is via W2XYZ."},
      {"\x1b[2J\x9b"
       "31m",
       true, 0, "←[2J¢31m"},
      {"\xC9\xCD\xBB\r\n", true, 0, "╔═╗♪◙"},
      {std::string("\0\x07\x7f", 3), true, 0, " •⌂"},
      {"\x1b[2J\xC9\r", false, 0, "?[2J??"},
      {std::string("\0", 1), false, 0, " "},
      {"a\tb", true, 0, "a       b"},
      {"\tb", true, 7, " b"},
      {"\tb", true, 8, "        b"},
      {"\t\t", true, 3, "             "},
  };
  // Two tabs from column 3 give 5 spaces up to column 8 and 8 more up to 16, 13 in all.
  for (const Case& c : cases) {
    EXPECT_EQ(Shown(c.text, c.utf8, c.column), c.shown) << c.text;
  }
}

TEST(TerminalOutputTest, LinesBreakAt80Columns) {
  EXPECT_EQ(Shown(std::string(81, 'x'), true), std::string(80, 'x') + "\r\nx");
  // Two spaces reach column 80, which is itself a tab stop, so the tab ends there and only the z
  // opens a new row.
  EXPECT_EQ(Shown("\tz", true, 78), "  \r\nz");
  Capture capture;
  {
    TerminalOutput output(capture.fd(), true);
    output.Write(std::string(80, 'x'));
    output.LineEnd();  // a full row and its line end make one row, not two
    output.Write("y");
    output.Flush();
  }
  EXPECT_EQ(capture.Taken(), std::string(80, 'x') + "\r\ny");
}

TEST(TerminalOutputTest, DisplayWidthCountsTabsToTheirStops) {
  Capture capture;
  TerminalOutput output(capture.fd(), true);
  EXPECT_EQ(output.DisplayWidth("abc", 5), 3);
  EXPECT_EQ(output.DisplayWidth("\xC9\xCD", 5), 2);
  EXPECT_EQ(output.DisplayWidth("\t", 0), 8);
  EXPECT_EQ(output.DisplayWidth("\t", 7), 1);
  // The a ends at column 76, the tab at 80 and the b at 81, so the width is 81 - 75 = 6; the row's
  // end does not count here.
  EXPECT_EQ(output.DisplayWidth("a\tb", 75), 6);
}

TEST(TerminalOutputTest, TabsCountInTheLineBreakRule) {
  Capture capture;
  {
    TerminalOutput output(capture.fd(), true);
    MemoryInput input("");
    Console console(output, input);
    console.Print(std::string(74, '.'));
    console.Print("a\tb");  // 7 columns from column 74: a new line first
    // The b left the cursor at column 9, so this tab adds 7 spaces up to 16.
    console.Print("\tc");
    console.Flush();
  }
  EXPECT_EQ(capture.Taken(), std::string(74, '.') + "\r\na       b       c");
}

TEST(TerminalOutputTest, TextKeepsToRows1To24WhereTheTerminalHasMore) {
  struct Case {
    int rows;
    std::string clear;    // the first clearing
    std::string restore;  // when the program ends
  } cases[] = {
      {25, "\x1b[25;1H\x1b[J\x1b[1;24r\x1b[H\x1b[J", "\0337\033[r\0338"},
      {50, "\x1b[25;1H\x1b[J\x1b[1;24r\x1b[H\x1b[J", "\0337\033[r\0338"},
      {24, "\x1b[H\x1b[J", ""},
      {0, "\x1b[H\x1b[J", ""},  // not a terminal at all: no size
  };
  for (const Case& c : cases) {
    Capture capture(c.rows);
    auto output = std::make_unique<TerminalOutput>(capture.fd(), true);
    output->Write("a");
    output->Clear();
    // The scroll region is set up by the first clearing alone; this one sends just the home and
    // erase sequences.
    output->Clear();
    output->Flush();
    EXPECT_EQ(capture.Taken(), "a" + c.clear + "\x1b[H\x1b[J") << c.rows;
    // Destroyed while the Capture is still open, so that the restoring sequence can be read by
    // itself.
    output.reset();
    EXPECT_EQ(capture.Taken(), c.restore) << c.rows;
  }
}

TEST(TerminalOutputTest, TheLineEditorRedrawsTheCursorsRow) {
  Capture capture;
  TerminalOutput output(capture.fd(), true);
  output.Write("first");
  output.LineEnd();
  output.Write("DX Station (");
  output.Write("\x1b");
  EXPECT_EQ(output.StartInput(), "DX Station (←");
  // The final "\r" puts the cursor at the start of the row, where the editor draws the returned
  // text over the same characters.
  EXPECT_EQ(capture.Taken(), "first\r\nDX Station (←\r");
  output.EndInput();
  output.Write(std::string(80, 'x'));
  EXPECT_EQ(output.StartInput(), "");  // a full row: the line starts on the next
  EXPECT_EQ(capture.Taken(), std::string(80, 'x') + "\r\n");
}

}  // namespace
}  // namespace qm
