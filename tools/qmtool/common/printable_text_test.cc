/*
 * Checks how the same texts come out in three channels, and the small helpers for code points,
 * columns and ASCII spellings. One table drives the first test, so a new kind of input needs its
 * expected form for all three channels.
 */
#include "common/printable_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::tool {
namespace {

using namespace std::string_literals;

// Each channel's form of the same texts: messages, the request log, messages about a log.
TEST(PrintableTextTest, EachChannelKeepsItsForm) {
  struct Case {
    // A std::string rather than a char pointer, so that the case with a NUL keeps the bytes after
    // it.
    std::string text;
    const char* message;
    const char* request_log;
    const char* log_message;
  };
  const std::vector<Case> cases = {
      {"K1ABC/P", "K1ABC/P", "K1ABC/P", "K1ABC/P"},
      {"", "", "", ""},
      {"a b", "a b", "a%20b", "a b"},
      {"100%", "100%", "100%25", "100%"},
      {"\x1b[2J", "\\x1b[2J", "%1B[2J", "?[2J"},
      {"a\0b"s, "a\\0b", "a%00b", "a?b"},
      {"line\r\nnext", "line\\x0d\\x0anext", "line%0D%0Anext", "line??next"},
      {"\t\x7f", "\\x09\\x7f", "%09%7F", "??"},
      {"M\xc3\xbcller", "M\xc3\xbcller", "M%C3%BCller", "M\xc3\xbcller"},
      {"\xef\xbb\xbfK1", "<BOM>K1", "%EF%BB%BFK1", "\xef\xbb\xbfK1"},
      {"\xc2\x9b"
       "2J",
       "\\u009B2J", "%C2%9B2J",
       "\xc2\x9b"
       "2J"},
      {"\xff\xfe", "\\xff\\xfe", "%FF%FE", "\xff\xfe"},
      {"\xc3", "\\xc3", "%C3", "\xc3"},
      {"\xc0\xaf", "\\xc0\\xaf", "%C0%AF", "\xc0\xaf"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80", "%ED%A0%80", "\xed\xa0\x80"},
  };
  // The message form labels a failure because it holds no raw control characters.
  for (const Case& c : cases) {
    EXPECT_EQ(PrintableText(c.text), c.message) << c.message;
    EXPECT_EQ(PercentEscapedText(c.text), c.request_log) << c.message;
    EXPECT_EQ(ControlsAsQuestionMarks(c.text), c.log_message) << c.message;
  }
}

TEST(PrintableTextTest, CodePointsAndColumns) {
  EXPECT_EQ(CodePointName(0xFC), "U+00FC");
  EXPECT_EQ(CodePointName(0x1F600), "U+1F600");
  // The ü takes bytes 1 and 2, so byte 3 is the first l, the third character.
  EXPECT_EQ(ColumnOf("M\xc3\xbcller", 3), 3);
  EXPECT_EQ(AsciiSpellingOf(0xFC), "ue");
  EXPECT_EQ(AsciiSpellingOf(0x4E2D), "");
}

}  // namespace
}  // namespace qm::tool
