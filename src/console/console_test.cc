#include "console/console.h"

#include <gtest/gtest.h>

#include "base/fatal_error.h"
#include "support/memory_devices.h"

namespace qm {
namespace {

TEST(ParseAnswerTest, OneTextItem) {
  struct Case {
    const char* line;
    std::optional<std::string> answer;
  } cases[] = {
      {"k1abc", "k1abc"},
      {"   k1abc   ", "k1abc"},
      {"\t\n k1 abc ", "k1 abc"},  // inner blanks stay
      {"", ""},
      {"     ", ""},
      {"\"k1abc", "k1abc"},          // an open quote runs to the end of the line
      {"\" k1,abc \"", " k1,abc "},  // quoted: literally, commas included
      {"\"k1abc\"   ", "k1abc"},
      {"\"k1abc\" x", std::nullopt},  // text after the closing quote
      {"k1abc,more", std::nullopt},
      {"k1abc,", std::nullopt},
      {",", std::nullopt},
      {"ab\"c", "ab\"c"},
      {"k1abc\t", "k1abc\t"},  // only blanks are trailing blanks
  };
  for (const Case& c : cases) EXPECT_EQ(ParseAnswer(c.line), c.answer) << c.line;
}

TEST(StreamInputTest, LinesEndAtCrLfOrCrLf) {
  MemoryInput input("a\rb\nc\r\nd\n\re\r\r\nf");
  std::vector<std::string> lines;
  while (std::optional<std::string> line = input.ReadLine()) lines.push_back(*line);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d", "", "e", "", "f"}));
}

TEST(StreamInputTest, LongLinesKeepTheirFirst255Characters) {
  MemoryInput input(std::string(300, 'x') + "\r\nnext\r\n");
  EXPECT_EQ(input.ReadLine(), std::string(255, 'x'));
  EXPECT_EQ(input.ReadLine(), "next");
  EXPECT_EQ(input.ReadLine(), std::nullopt);
}

// A screen in memory: wraps at 80 columns like the terminal.
class MemoryScreen : public MemoryOutput {
 public:
  bool IsScreen() const override { return true; }
};

TEST(ConsoleTest, PieceLongerThanTheRestOfTheLineStartsANewLine) {
  MemoryOutput output;
  MemoryInput input("");
  Console console(output, input);
  console.Print(std::string(70, 'a'));
  console.Print(std::string(10, 'b'));  // fits exactly
  console.Print("c");                   // column 80: no room left
  console.PrintLine();
  console.Print(std::string(100, 'd'));  // too long for any line: written whole
  console.Print("");                     // an empty piece never breaks
  console.Print("e");
  EXPECT_EQ(output.text(), std::string(70, 'a') + std::string(10, 'b') + "\r\nc\r\n" +
                               std::string(100, 'd') + "\r\ne");
}

TEST(ConsoleTest, ScreenColumnWrapsAt80) {
  // After 100 characters the cursor stands at column 20: 60 more fit, 61 do not.
  for (int more : {60, 61}) {
    MemoryScreen output;
    MemoryInput input("");
    Console console(output, input);
    console.Print(std::string(100, 'd'));
    console.Print(std::string(static_cast<size_t>(more), 'e'));
    EXPECT_EQ(output.text(), std::string(100, 'd') + (more == 61 ? "\r\n" : "") +
                                 std::string(static_cast<size_t>(more), 'e'));
  }
}

TEST(ConsoleTest, RefusedAnswerRepeatsOnlyThePrompt) {
  MemoryOutput output;
  MemoryInput input("k1abc,x\r\n \"k1abc\" \r\n");
  Console console(output, input);
  console.Print("DX Station (");
  EXPECT_EQ(console.Prompt(" to quit)"), "k1abc");
  EXPECT_EQ(output.text(), "DX Station ( to quit)? \r\nRedo from start\r\n to quit)? ");
}

TEST(ConsoleTest, EndOfInputAtAPromptIsFatal) {
  MemoryOutput output;
  MemoryInput input("");
  Console console(output, input);
  try {
    console.Prompt("-- End -- ");
    FAIL() << "no error";
  } catch (const FatalError& error) {
    EXPECT_STREQ(error.what(), "Input past end of file");
  }
}

TEST(ConsoleTest, FatalReportStandsOnLinesOfItsOwn) {
  MemoryOutput output;
  MemoryInput input("");
  Console console(output, input);
  console.Print("abc");
  console.ReportFatal("File not found");
  EXPECT_EQ(output.text(), "abc\r\nFile not found\r\n");
}

}  // namespace
}  // namespace qm
