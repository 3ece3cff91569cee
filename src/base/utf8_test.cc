#include "base/utf8.h"

#include <gtest/gtest.h>

#include <vector>

namespace qm {
namespace {

// What the decoder makes of `bytes`: each character, and -1 for each malformed sequence.
std::vector<long> Decode(const std::string& bytes) {
  std::vector<long> out;
  Utf8Decoder decoder;
  for (size_t pos = 0; pos < bytes.size();) {
    Utf8Decoder::Step step = decoder.Take(static_cast<unsigned char>(bytes[pos]));
    if (!step.TakeAgain) ++pos;
    if (step.Kind == Utf8Decoder::Step::kCharacter) out.push_back(step.CodePoint);
    if (step.Kind == Utf8Decoder::Step::kMalformed) out.push_back(-1);
  }
  if (decoder.Malformed()) out.push_back(-1);
  return out;
}

TEST(Utf8Test, DecodesWhatItEncodes) {
  for (char32_t code_point : {U'A', U'\u00E9', U'\u2592', U'\U0001F600', U'\U0010FFFF'}) {
    std::string bytes;
    AppendUtf8(code_point, bytes);
    EXPECT_EQ(Decode(bytes), std::vector<long>{static_cast<long>(code_point)}) << bytes;
  }
}

TEST(Utf8Test, RefusesMalformedSequences) {
  struct Case {
    const char* bytes;
    std::vector<long> decoded;
  } cases[] = {
      {"\xC0\xAF", {-1}},          // "/" in two bytes: overlong
      {"\xE0\x80\xAF", {-1}},      // and in three
      {"\xF0\x80\x80\xAF", {-1}},  // and in four
      {"\xED\xA0\x80", {-1}},      // a surrogate
      {"\xF4\x90\x80\x80", {-1}},  // past U+10FFFF
      {"\x80"
       "A",
       {-1, 'A'}},  // a stray continuation byte
      {"\xFF"
       "A",
       {-1, 'A'}},  // a byte no character starts with
      {"\xE2\x95"
       "A",
       {-1, 'A'}},               // cut short: the byte that cuts it counts on its own
      {"A\xE2\x95", {'A', -1}},  // cut short by the end of the text
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.decoded) << c.bytes;
}

}  // namespace
}  // namespace qm
