/*
 * Decodes UTF-8 one character at a time and builds the display form of a text and its column count
 * on that decoder. PrintableText and ColumnOf step through the text by the length Utf8CharacterAt
 * returns, which is at least 1 even for an invalid byte, so their loops end on malformed input.
 * The functions keep no state between calls.
 */
#include "common/printable_text.h"

#include <array>
#include <utility>

namespace qm::tool {
namespace {

constexpr char32_t kByteOrderMark = 0xFEFF;

std::string HexByte(uint8_t code) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "\\x";
  text += kHex[code >> 4];
  text += kHex[code & 15];
  return text;
}

bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code < 0xA0); }

}  // namespace

// `position` must lie inside `text`, since the first byte is read before any length check. For C3
// BC the lead byte gives 3, and 3 << 6 | 0x3C is 0xFC with length 2.
Utf8Character Utf8CharacterAt(std::string_view text, size_t position) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(text[position + k]); };
  uint8_t first = byte(0);
  Utf8Character invalid{first, 1, false};
  if (first < 0x80) return {first, 1, true};
  size_t length = 0;
  char32_t code = 0;
  char32_t lowest = 0;
  // C0 and C1 could only start overlong forms of ASCII, and bytes from F5 up would lead past
  // U+10FFFF, so neither counts as a lead byte.
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2, code = first & 0x1F, lowest = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3, code = first & 0x0F, lowest = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4, code = first & 0x07, lowest = 0x10000;
  } else {
    return invalid;
  }
  // A character cut off by the end of the text makes only its first byte invalid; the caller meets
  // the remaining bytes one by one.
  if (position + length > text.size()) return invalid;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return invalid;
    code = code << 6 | (byte(k) & 0x3F);
  }
  // Overlong forms, surrogates and codes past Unicode are no characters.
  if (code < lowest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return invalid;
  return {code, length, true};
}

std::string PrintableText(std::string_view text) {
  std::string shown;
  for (size_t k = 0; k < text.size();) {
    Utf8Character c = Utf8CharacterAt(text, k);
    if (!c.Valid) {
      // An invalid byte has length 1, so each byte of a broken sequence gets its own escape: ED A0
      // 80 becomes \xed\xa0\x80.
      shown += HexByte(static_cast<uint8_t>(text[k]));
    } else if (c.Code == 0) {
      shown += "\\0";
    } else if (c.Code == kByteOrderMark) {
      shown += "<BOM>";
    } else if (IsControl(c.Code)) {
      // A C1 control is shown by its code, which is what a reader looks up.
      shown += c.Code < 0x80 ? HexByte(static_cast<uint8_t>(c.Code))
                             : "\\u" + CodePointName(c.Code).substr(2);
    } else {
      shown += text.substr(k, c.Length);
    }
    k += c.Length;
  }
  return shown;
}

std::string CodePointName(char32_t code) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  // Runs until the value is used up and at least four digits stand: 0xFC gives 00FC, 0x1F600 gives
  // 1F600. PrintableText cuts off the two characters of "U+" to reuse the digits.
  for (char32_t rest = code; rest != 0 || digits.size() < 4; rest >>= 4)
    digits.insert(digits.begin(), kHex[rest & 15]);
  return "U+" + digits;
}

std::string AsciiSpellingOf(char32_t code) {
  // The German way for umlauts and sharp s; other Latin letters lose their accent.
  static constexpr std::array<std::pair<char32_t, const char*>, 58> kSpellings = {{
      {0xC4, "AE"}, {0xD6, "OE"},   {0xDC, "UE"}, {0xE4, "ae"}, {0xF6, "oe"}, {0xFC, "ue"},
      {0xDF, "ss"}, {0x1E9E, "SS"}, {0xC0, "A"},  {0xC1, "A"},  {0xC2, "A"},  {0xC3, "A"},
      {0xC5, "A"},  {0xC6, "AE"},   {0xC7, "C"},  {0xC8, "E"},  {0xC9, "E"},  {0xCA, "E"},
      {0xCB, "E"},  {0xCC, "I"},    {0xCD, "I"},  {0xCE, "I"},  {0xCF, "I"},  {0xD1, "N"},
      {0xD2, "O"},  {0xD3, "O"},    {0xD4, "O"},  {0xD5, "O"},  {0xD8, "O"},  {0xD9, "U"},
      {0xDA, "U"},  {0xDB, "U"},    {0xDD, "Y"},  {0xE0, "a"},  {0xE1, "a"},  {0xE2, "a"},
      {0xE3, "a"},  {0xE5, "a"},    {0xE6, "ae"}, {0xE7, "c"},  {0xE8, "e"},  {0xE9, "e"},
      {0xEA, "e"},  {0xEB, "e"},    {0xEC, "i"},  {0xED, "i"},  {0xEE, "i"},  {0xEF, "i"},
      {0xF1, "n"},  {0xF2, "o"},    {0xF3, "o"},  {0xF4, "o"},  {0xF5, "o"},  {0xF8, "o"},
      {0xF9, "u"},  {0xFA, "u"},    {0xFB, "u"},  {0xFD, "y"},
  }};
  for (const auto& [letter, spelling] : kSpellings) {
    if (letter == code) return spelling;
  }
  return "";
}

int ColumnOf(std::string_view line, size_t position) {
  int column = 1;
  for (size_t k = 0; k < position && k < line.size(); k += Utf8CharacterAt(line, k).Length)
    ++column;
  return column;
}

}  // namespace qm::tool
