/*
 * Rewrites text for display or escaping by walking it one UTF-8 character at a time. The three
 * rewriting functions share the loop in Shown and differ only in the function they hand it, which
 * appends the output for one character. Shown and ColumnOf both advance by the length
 * Utf8CharacterAt returns, at least one byte even for malformed input, so they get to the end of
 * any text.
 */
#include "common/printable_text.h"

#include <array>
#include <utility>

#include "base/utf8.h"

namespace qm::tool {
namespace {

constexpr char32_t kByteOrderMark = 0xFEFF;

std::string HexByte(uint8_t code, std::string_view prefix, const char* digits) {
  std::string text(prefix);
  text += digits[code >> 4];
  text += digits[code & 15];
  return text;
}

std::string HexByte(uint8_t code) { return HexByte(code, "\\x", "0123456789abcdef"); }

// The second range is DEL and the C1 controls, 0x7F to 0x9F; 0xA0 is the first code past it.
bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code < 0xA0); }

}  // namespace

// `position` must be less than the size of `text`, as the first byte is read unchecked. The bytes
// C3 A9 give code 0xE9 and length 2.
Utf8Character Utf8CharacterAt(std::string_view text, size_t position) {
  auto first = static_cast<uint8_t>(text[position]);
  Utf8Decoder decoder;
  for (size_t k = position; k < text.size(); ++k) {
    Utf8Decoder::Step step = decoder.Take(static_cast<unsigned char>(text[k]));
    if (step.Kind == Utf8Decoder::Step::kCharacter) return {step.CodePoint, k - position + 1, true};
    if (step.Kind == Utf8Decoder::Step::kMalformed) break;
  }
  // A malformed or cut-off sequence gives up its first byte only, so the next call starts afresh
  // on the byte after: C3 41 reads as an invalid C3, then a valid "A".
  return {first, 1, false};
}

namespace {

// `text` a character at a time, each written as `show` writes it; a byte that is no part of
// valid UTF-8 counts as a character of its own.
template <typename Show>
std::string Shown(std::string_view text, Show show) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t k = 0; k < text.size();) {
    Utf8Character c = Utf8CharacterAt(text, k);
    show(c, text.substr(k, c.Length), shown);
    k += c.Length;
  }
  return shown;
}

}  // namespace

std::string PrintableText(std::string_view text) {
  return Shown(text, [](const Utf8Character& c, std::string_view bytes, std::string& shown) {
    if (!c.Valid) {
      shown += HexByte(static_cast<uint8_t>(bytes.front()));
    } else if (c.Code == 0) {
      shown += "\\0";
    } else if (c.Code == kByteOrderMark) {
      shown += "<BOM>";
    } else if (IsControl(c.Code)) {
      // A C1 control is shown by its code, which is what a reader looks up.
      shown += c.Code < 0x80 ? HexByte(static_cast<uint8_t>(c.Code))
                             : "\\u" + CodePointName(c.Code).substr(2);
    } else {
      shown += bytes;
    }
  });
}

std::string PercentEscapedText(std::string_view text) {
  return Shown(text, [](const Utf8Character& c, std::string_view bytes, std::string& shown) {
    // "%" is escaped too, as %25, so that a "%" in the result always starts an escape.
    if (c.Valid && c.Code > ' ' && c.Code < 0x7F && c.Code != '%') {
      shown += bytes;
    } else {
      // Goes byte by byte, since a valid character may take several: C3 A9 becomes %C3%A9.
      for (char byte : bytes) shown += HexByte(static_cast<uint8_t>(byte), "%", "0123456789ABCDEF");
    }
  });
}

std::string ControlsAsQuestionMarks(std::string_view text) {
  return Shown(text, [](const Utf8Character& c, std::string_view bytes, std::string& shown) {
    // Each character replaced is a single byte, so the result is as long as `text`; C1 controls
    // and invalid bytes pass unchanged.
    bool control = c.Valid && (c.Code < 0x20 || c.Code == 0x7F);
    shown += control ? std::string_view("?") : bytes;
  });
}

std::string CodePointName(char32_t code) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  // Digits come lowest first and go in at the front, padded to four: 0xFC gives 00FC, 0x1F600
  // gives 1F600.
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
  // The array's size is written out, so a new letter needs it raised; a size too large would leave
  // entries with code 0 and a null spelling.
  for (const auto& [letter, spelling] : kSpellings) {
    if (letter == code) return spelling;
  }
  return "";
}

int ColumnOf(std::string_view line, size_t position) {
  int column = 1;
  // A position inside a character counts as past it: with "é" first, bytes 1 and 2 both give
  // column 2. A position beyond the line gives the column after its last character.
  for (size_t k = 0; k < position && k < line.size(); k += Utf8CharacterAt(line, k).Length)
    ++column;
  return column;
}

}  // namespace qm::tool
