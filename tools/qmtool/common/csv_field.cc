#include "common/csv_field.h"

#include <algorithm>

#include "common/printable_text.h"

namespace qm::tool {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// [+-]?digits[.digits]: the signal reports of a log, which a spreadsheet should keep as numbers.
bool IsPlainNumber(std::string_view value) {
  if (!value.empty() && (value.front() == '+' || value.front() == '-')) value.remove_prefix(1);
  size_t point = value.find('.');
  std::string_view whole = value.substr(0, point);
  std::string_view fraction =
      point == std::string_view::npos ? std::string_view("0") : value.substr(point + 1);
  auto digits = [](std::string_view part) {
    return !part.empty() && std::all_of(part.begin(), part.end(), IsDigit);
  };
  return digits(whole) && digits(fraction);
}

// A spreadsheet runs a cell that begins so as a formula; it drops a leading tab or CR and looks
// at what follows.
bool StartsAFormula(std::string_view value) {
  if (value.empty() || std::string_view("=+-@\t\r").find(value.front()) == std::string_view::npos)
    return false;
  return !IsPlainNumber(value);
}

}  // namespace

void AppendCsvField(std::string_view value, std::string& line) {
  std::string text = (StartsAFormula(value) ? "'" : "") + PrintableText(value);
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    line += text;
    return;
  }
  line += '"';
  for (char c : text) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

}  // namespace qm::tool
