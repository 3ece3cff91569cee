/*
 * Splits delimited text into rows and hands each good one to a callback, while lines that cannot
 * be split are collected as faults under their line numbers. The text is walked twice: once to
 * choose the separator for the whole file, then again to split each line with it. Lines are cut
 * before quotes are looked at, so a quoted field cannot run over a line end.
 */
#include "list/csv_reader.h"

#include <algorithm>
#include <optional>

namespace qm::tool {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Calls `each` with the number and text of every line of `text`; any of CR LF, LF and CR ends
// one.
template <typename Each>
void ForEachLine(std::string_view text, Each each) {
  // Empty lines are counted, but a final line end opens no further line: "a\r\n\nb\n" gives 1 "a",
  // 2 "" and 3 "b". The walk stops early when `each` returns false.
  int number = 0;
  while (!text.empty()) {
    size_t end = std::min(text.find_first_of("\r\n"), text.size());
    if (!each(++number, text.substr(0, end))) return;
    size_t next = end;
    if (next < text.size()) next += text.substr(next, 2) == "\r\n" ? 2 : 1;
    text.remove_prefix(next);
  }
}

// A tab that separates fields must not be skipped as a blank, or empty columns would vanish.
bool IsBlank(char c, char separator) { return c == ' ' || (c == '\t' && separator != '\t'); }

// The separator the file uses outside quoted fields.
char SeparatorOf(std::string_view text) {
  bool semicolon = false;
  bool comma = false;
  bool tab = false;
  ForEachLine(text, [&](int, std::string_view line) {
    // Starts afresh on each line, so a missing closing quote hides separators on its own line
    // only. A doubled quote flips the state twice and leaves it as it was.
    bool quoted = false;
    for (char c : line) {
      if (c == '"') quoted = !quoted;
      if (quoted) continue;
      semicolon = semicolon || c == ';';
      comma = comma || c == ',';
      tab = tab || c == '\t';
    }
    return !semicolon;
  });
  // A semicolon outside quotes wins over commas and tabs even on a later line: "a,b" followed by
  // "c;d" gives a semicolon. A file with none of the three also gets a semicolon.
  if (semicolon) return ';';
  if (comma) return ',';
  return tab ? '\t' : ';';
}

std::string SeparatorName(char separator) {
  if (separator == '\t') return "a tab";
  return std::string("\"") + separator + "\"";
}

// The fields of one line; a message naming the fault when the line cannot be split.
std::optional<std::string> SplitLine(std::string_view line, char separator, CsvRow& row) {
  size_t k = 0;
  auto skip_blanks = [&] {
    while (k < line.size() && IsBlank(line[k], separator)) ++k;
  };
  bool last_was_quoted = false;
  for (;;) {
    skip_blanks();
    std::string field;
    last_was_quoted = k < line.size() && line[k] == '"';
    if (last_was_quoted) {
      size_t opening = k++;
      for (;;) {
        if (k >= line.size()) {
          return "the quoted field that begins at column " + std::to_string(opening + 1) +
                 " has no closing quote: end it with \" (write \"\" for a quote inside it)";
        }
        // The doubled quote must be tested before the closing one, or "a""b" would end after a
        // instead of yielding a"b.
        if (line[k] == '"' && k + 1 < line.size() && line[k + 1] == '"') {
          field += '"';
          k += 2;
        } else if (line[k] == '"') {
          ++k;
          break;
        } else {
          field += line[k++];
        }
      }
      skip_blanks();
      if (k < line.size() && line[k] != separator) {
        return "text follows the closing quote at column " + std::to_string(k + 1) +
               ": put it inside the quotes, or a " + SeparatorName(separator) +
               " between the fields";
      }
    } else {
      size_t end = std::min(line.find(separator, k), line.size());
      // Blanks before the separator are trimmed here, whereas those inside quotes are kept.
      size_t last = end;
      while (last > k && IsBlank(line[last - 1], separator)) --last;
      field = line.substr(k, last - k);
      k = end;
    }
    row.Fields.push_back(std::move(field));
    if (k >= line.size()) break;
    ++k;  // the separator
  }
  // "A;B;C;" ends in a separator, not in an empty fourth field.
  if (row.Fields.size() > 1 && row.Fields.back().empty() && !last_was_quoted) row.Fields.pop_back();
  return std::nullopt;
}

}  // namespace

CsvTable ReadCsv(std::string_view text, const std::function<void(const CsvRow&)>& each_row) {
  CsvTable table;
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    table.Refusal.Add(0,
                      "the file is UTF-16 text: save it as UTF-8 (or ASCII) and import it again");
    return table;
  }
  // Left in place, the mark would join the first field and hide an opening quote there.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  table.Separator = SeparatorOf(text);
  // One row is reused for every line, so a callback must copy what it wants to keep.
  CsvRow row;
  ForEachLine(text, [&](int number, std::string_view line) {
    if (line.find_first_not_of(" \t") == std::string_view::npos) return true;
    row.Line = number;
    row.Fields.clear();
    if (std::optional<std::string> fault = SplitLine(line, table.Separator, row)) {
      // The row may be partly filled at this point; it is not passed on, and reading continues
      // with the next line.
      table.Faults.Add(number, std::move(*fault));
    } else {
      each_row(row);
    }
    return true;
  });
  return table;
}

}  // namespace qm::tool
