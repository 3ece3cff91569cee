#include "common/csv_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::tool {
namespace {

using namespace std::string_literals;

std::string Field(const std::string& value) {
  std::string line;
  AppendCsvField(value, line);
  return line;
}

// What a spreadsheet would run as a formula goes out as text; numbers, plain text and the
// quoting of RFC 4180 stay as they were.
TEST(CsvFieldTest, FormulasGoOutAsTextAndControlsEscaped) {
  struct Case {
    std::string value;
    std::string field;
  };
  const std::vector<Case> cases = {
      {"=HYPERLINK(\"http://x.example/\")", "\"'=HYPERLINK(\"\"http://x.example/\"\")\""},
      {"=1+1", "'=1+1"},
      {"@SUM(1)", "'@SUM(1)"},
      {"+SUM(A1:A9)", "'+SUM(A1:A9)"},
      {"-2+3", "'-2+3"},
      {"-", "'-"},
      {"+", "'+"},
      {"-10dB", "'-10dB"},
      {"-1.", "'-1."},
      {"+.5", "'+.5"},
      // A spreadsheet drops a leading tab or CR and reads the formula after it.
      {"\t=1", "'\\x09=1"},
      {"\r=1", "'\\x0d=1"},
      // The signal reports of FT8 logs and other plain numbers stay numbers.
      {"-10", "-10"},
      {"+5", "+5"},
      {"1.5", "1.5"},
      {"-0.25", "-0.25"},
      {"599", "599"},
      {"", ""},
      {"K1ABC/P", "K1ABC/P"},
      {"a=b", "a=b"},
      {"'=1", "'=1"},
      // Control characters as the plain output shows them, never raw.
      {"a\0b"s, "a\\0b"},
      {"\x1b[2J", "\\x1b[2J"},
      {"line\r\nnext", "line\\x0d\\x0anext"},
      {"M\xc3\xbcller", "M\xc3\xbcller"},
      {"P.O. Box 12, Sampletown", "\"P.O. Box 12, Sampletown\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(Field(c.value), c.field) << c.value;
}

}  // namespace
}  // namespace qm::tool
