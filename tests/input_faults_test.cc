// Whatever arrives on standard input or the command line, a run ends normally or with the
// program's own report.
#include <gtest/gtest.h>

#include <random>

#include "session_input.h"
#include "support/every_kind_image.h"

namespace qm::test {
namespace {

using fuzz::CheckOutcome;
using fuzz::SessionOutcome;

// The tests below compare whole outputs with this text, so it must match the program's prompt to
// the last blank.
const char* kPrompt = "DX Station (Press enter to quit)? ";

// The data file and the text file are the same in each call, so runs differ only by their
// arguments and input.
SessionOutcome RunWith(const std::string& arguments, const std::string& input) {
  fuzz::SessionInput session;
  session.arguments = arguments;
  session.input = input;
  session.data_file = fuzz::BaseDataFile();
  session.text_files_present = true;
  session.text_file = "text\r\n";
  return fuzz::RunSession(std::move(session), 1 << 24);
}

// The output after the banner and the query loop's first empty line.
std::string AfterBanner(const std::string& output) {
  // The marker takes in the CR LF of the empty line, so the rest starts at the first prompt.
  // Output without the marker is returned whole, so a failed comparison shows all that was
  // printed.
  const std::string end = "current columns\r\n\r\n";
  size_t at = output.find(end);
  return at == std::string::npos ? output : output.substr(at + end.size());
}

TEST(InputFaultTest, OddInputsGiveTheirAnswers) {
  const std::string mega(1 << 20, 'x');
  // The line is typed as k1abc and comes back in upper case, cut to 255 characters: 5 of the call
  // and 250 of the x's.
  const std::string first_255 = "K1ABC" + std::string(250, 'X');
  // The status is 1 where the input runs out at a prompt and 0 where an empty line, or one of
  // blanks only, ends the session. The NUL case gives its length, 3 NULs and 4 bytes for two CR
  // LFs, since a plain literal would end at the first NUL.
  struct Case {
    const char* name;
    std::string input;
    std::string after_banner;
    int status;
  } cases[] = {
      {"closed at once", "", std::string(kPrompt) + "\r\nInput past end of file\r\n", 1},
      {"NUL bytes", std::string("\0\0\0\r\n\r\n", 7),
       std::string(kPrompt) + "A route for " + std::string(3, '\0') + " was not found.\r\n\r\n" +
           kPrompt,
       0},
      {"a megabyte line", "k1abc" + mega + "\r\n\r\n",
       // Pieces longer than the rest of the line start a new one.
       std::string(kPrompt) + "A route for \r\n" + first_255 + "\r\n was not found.\r\n\r\n" +
           kPrompt,
       0},
      {"a megabyte of blanks", std::string(1 << 20, ' ') + "\r\n", kPrompt, 0},
      {"a megabyte line at the end", mega,
       std::string(kPrompt) + "A route for \r\n" + std::string(255, 'X') +
           "\r\n was not found.\r\n\r\n" + kPrompt + "\r\nInput past end of file\r\n",
       1},
      {"commas and quotes", ",\r\n\"k2h\"x\r\n\r\n",
       std::string(kPrompt) + "\r\nRedo from start\r\n to quit)? \r\nRedo from start\r\n" +
           " to quit)? ",
       0},
  };
  for (const Case& c : cases) {
    SessionOutcome outcome = RunWith("", c.input);
    EXPECT_EQ(AfterBanner(outcome.output), c.after_banner) << c.name;
    EXPECT_EQ(outcome.status, c.status) << c.name;
  }
}

TEST(InputFaultTest, BinaryJunkEndsProperly) {
  // The fixed seed gives the same bytes each time, so the run number in a failure message names
  // one input. Lengths go from 0 to 19999.
  std::mt19937 random(6);
  for (int run = 0; run < 20; ++run) {
    std::string junk(static_cast<size_t>(random() % 20000), '\0');
    for (char& c : junk) c = static_cast<char>(random());
    for (const char* arguments : {"", "/q", "@k1abc"}) {
      SessionOutcome outcome = RunWith(arguments, junk);
      EXPECT_EQ(CheckOutcome(outcome), "") << "run " << run << " " << arguments;
    }
  }
}

TEST(InputFaultTest, OddCommandLinesEndProperly) {
  const std::string mega(1 << 20, 'k');
  const char* shown[] = {"",   "/NOPAGE", "SH/QSL/NOPAGE ", "SH/QSL/NOPAGE  ", "@",
                         "@ ", "/Q/Q",    "?/NOPAGE",       "\x01\xff",        "*",
                         "+",  "\"k1abc"};
  // The one empty line ends the query loop if the arguments lead to it.
  for (const char* arguments : shown) {
    SessionOutcome outcome = RunWith(arguments, "\r\n");
    EXPECT_EQ(CheckOutcome(outcome), "") << arguments;
  }
  // With no input at all, status 0 shows that the run ended without asking at the prompt, where
  // the end of input gives 1.
  SessionOutcome outcome = RunWith(mega, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(outcome.output.ends_with(" was not found.\r\n\r\n"));
}

}  // namespace
}  // namespace qm::test
