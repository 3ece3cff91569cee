/*
 * Checks the code page table against iconv for the upper half and against listed glyphs for the
 * control codes, then sends bytes through both conversions to show that they undo each other.
 */
#include "base/code_page.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace qm {
namespace {

std::string Utf8(char32_t code_point) {
  std::string text;
  AppendUtf8(code_point, text);
  return text;
}

TEST(CodePageTest, UpperHalfIsCodePage437) {
  iconv_t converter = iconv_open("UTF-8", "IBM437");
  // iconv's failure value is the address -1.
  const auto failed = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
  ASSERT_NE(converter, failed);
  // iconv moves the pointers and lowers the counts it is given, so they are set up anew for each
  // byte; out_at - out is then the length of the glyph in UTF-8.
  for (int byte = 128; byte < 256; ++byte) {
    char in[1] = {static_cast<char>(byte)};
    char out[8];
    char* in_at = in;
    char* out_at = out;
    size_t in_left = 1;
    size_t out_left = sizeof out;
    ASSERT_NE(iconv(converter, &in_at, &in_left, &out_at, &out_left), static_cast<size_t>(-1));
    EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(byte))),
              std::string(out, static_cast<size_t>(out_at - out)))
        << byte;
  }
  iconv_close(converter);
}

TEST(CodePageTest, ControlCodesShowAsSymbols) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  } cases[] = {{0, U' '},       {1, U'\u263A'},  {7, U'\u2022'},  {9, U'\u25CB'},
               {10, U'\u25D9'}, {13, U'\u266A'}, {26, U'\u2192'}, {27, U'\u2190'},
               {31, U'\u25BC'}, {127, U'\u2302'}};
  for (const Case& c : cases) EXPECT_EQ(Cp437Glyph(c.byte), c.glyph) << int{c.byte};
  for (int byte = 32; byte < 127; ++byte) EXPECT_EQ(Cp437Glyph(static_cast<uint8_t>(byte)), byte);
}

TEST(CodePageTest, TypedGlyphsComeBackAsTheirBytes) {
  // Starts at 1 because NUL shows as a blank and would come back as byte 32.
  for (int byte = 1; byte < 256; ++byte) {
    std::string bytes(1, static_cast<char>(byte));
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(bytes)), bytes) << byte;
  }
  EXPECT_EQ(Utf8ToCp437(Utf8(U' ')), " ");
  // The euro sign, the stray 0xFF and the cut-off two-byte sequence give one "?" each.
  EXPECT_EQ(Utf8ToCp437("K1" + Utf8(U'\u20AC') + "\xFF" + "\xE2\x95"), "K1???");
}

}  // namespace
}  // namespace qm
