#include "list/route_list.h"

#include <algorithm>
#include <charconv>

#include "base/text.h"
#include "common/nearest.h"
#include "common/printable_text.h"
#include "datafile/index_entry.h"
#include "datafile/layout.h"

namespace qm::tool {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

bool IsPrintable(char c) { return static_cast<uint8_t>(c) >= 32 && static_cast<uint8_t>(c) < 127; }

constexpr std::string_view kKindWords[] = {"via", "not", "file"};

// Reads one line of the list from left to right. The first fault found ends the reading: the
// rest of the line is dropped, and what is read after it is empty. A list may be millions of
// bad lines, so a fault is a value, not an exception.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : rest_(line) {}

  void Fail(const std::string& message) {
    if (!fault_) fault_ = message;
    rest_ = {};
  }
  // What is wrong with the line, as yet unescaped; nullopt while nothing is.
  const std::optional<std::string>& Fault() const { return fault_; }
  bool Failed() const { return fault_.has_value(); }

  void SkipSpace() {
    while (!rest_.empty() && IsSpace(rest_.front())) rest_.remove_prefix(1);
  }
  bool AtEnd() const { return rest_.empty(); }
  bool StartsWithQuote() const { return !rest_.empty() && rest_.front() == '"'; }

  // A run of characters up to the next blank or tab.
  std::string_view Word() {
    size_t end = 0;
    while (end < rest_.size() && !IsSpace(rest_[end])) ++end;
    std::string_view word = rest_.substr(0, end);
    rest_.remove_prefix(end);
    return word;
  }

  // A word, or a quoted text when it starts with a double quote.
  std::string Item() {
    if (StartsWithQuote()) return Quoted();
    return std::string(Word());
  }

  // The rest of the line without the blanks and tabs at its end, or one quoted text.
  std::string RestOfLine() {
    if (StartsWithQuote()) {
      std::string text = Quoted();
      SkipSpace();
      if (!AtEnd()) {
        Fail("unexpected \"" + std::string(rest_) +
             "\" after the closing quote: put the whole text inside the quotes");
      }
      return text;
    }
    size_t end = rest_.size();
    while (end > 0 && IsSpace(rest_[end - 1])) --end;
    std::string text(rest_.substr(0, end));
    rest_ = {};
    return text;
  }

  int Number(int low, int high, const std::string& what, const std::string& example) {
    std::string_view word = Word();
    int value = -1;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (word.empty() || error != std::errc() || end != word.data() + word.size() || value < low ||
        value > high) {
      Fail(what + " must be a number from " + std::to_string(low) + " to " + std::to_string(high) +
           ", not \"" + std::string(word) + "\": write " + example);
    }
    return value;
  }

  void Expect(std::string_view word, const std::string& after, const std::string& example) {
    SkipSpace();
    std::string_view found = Word();
    if (found != word) {
      Fail("expected \"" + std::string(word) + "\" after " + after + ", found \"" +
           std::string(found) + "\": write " + example);
    }
    SkipSpace();
  }

 private:
  // A text in double quotes; \" \\ and \xHH stand for a quote, a backslash and any code.
  std::string Quoted() {
    std::string text;
    rest_.remove_prefix(1);
    while (!rest_.empty() && rest_.front() != '"') {
      char c = rest_.front();
      rest_.remove_prefix(1);
      if (c != '\\') {
        text.push_back(c);
        continue;
      }
      if (rest_.empty()) break;
      char escape = rest_.front();
      rest_.remove_prefix(1);
      if (escape == '"' || escape == '\\') {
        text.push_back(escape);
      } else if (escape == 'x' && rest_.size() >= 2) {
        int code = 0;
        auto [end, error] = std::from_chars(rest_.data(), rest_.data() + 2, code, 16);
        if (error != std::errc() || end != rest_.data() + 2) {
          Fail("\\x needs two hex digits: write \\x07 for code 7");
          break;
        }
        text.push_back(static_cast<char>(code));
        rest_.remove_prefix(2);
      } else {
        Fail("unknown escape \\" + std::string(1, escape) +
             " in quoted text: write \\\" for a quote, \\\\ for a backslash or \\xHH for code HH");
        break;
      }
    }
    if (Failed()) return text;
    if (rest_.empty()) {
      Fail("quoted text has no closing quote: end it with \"");
      return text;
    }
    rest_.remove_prefix(1);
    return text;
  }

  std::string_view rest_;
  std::optional<std::string> fault_;
};

void ParseHeader(LineReader& reader, int line, RouteList& list) {
  reader.SkipSpace();
  int element =
      reader.Number(1, HeaderStringCount, "the header element", "header N = TEXT, N from 1 to 18");
  if (reader.Failed()) return;
  std::string name = "header " + std::to_string(element);
  reader.Expect("=", "the header element", name + " = TEXT");
  if (reader.Failed()) return;
  if (list.HeaderLines[element] != 0) {
    return reader.Fail(name + " is already given on line " +
                       std::to_string(list.HeaderLines[element]) + ": keep one of the two lines");
  }
  std::string text = reader.RestOfLine();
  if (reader.Failed()) return;
  list.Header[element] = std::move(text);
  list.HeaderLines[element] = line;
}

void ParseDate(LineReader& reader, int line, RouteList& list) {
  reader.SkipSpace();
  int issue = reader.Number(0, 255, "the issue of a date", "date N = DATE, N from 0 to 255");
  if (reader.Failed()) return;
  std::string name = "date " + std::to_string(issue);
  reader.Expect("=", "the issue", name + " = DATE");
  if (reader.Failed()) return;
  if (list.DateLines.contains(issue)) {
    return reader.Fail("the date of issue " + std::to_string(issue) + " is already given on line " +
                       std::to_string(list.DateLines[issue]) + ": keep one of the two lines");
  }
  std::string date = reader.RestOfLine();
  if (reader.Failed()) return;
  // Kept even when too long, so that the routes of the issue are not reported undated too.
  list.Dates[issue] = date;
  list.DateLines[issue] = line;
  if (date.size() > CallRecordLength) {
    reader.Fail("a date has at most 9 characters; \"" + date + "\" has " +
                std::to_string(date.size()) + ": shorten it, as in " + name + " = 15 DEC 26");
  }
}

// The key a suggested line starts with: the key itself upper-cased when that makes a key the
// builder takes, else an example, so that the line suggested is itself a valid line.
std::string SuggestedKey(const std::string& key) {
  std::string upper = UpperCase(key);
  bool usable = !upper.empty() && upper.size() <= 12 && upper.front() != ' ' &&
                upper.back() != ':' && !upper.starts_with("____");
  for (char c : upper) {
    usable = usable && c > ' ' && c <= '_' && RouteKindMarkers.find(c) == std::string_view::npos;
  }
  return usable ? upper : "K1ABC";
}

// The fault of a route line whose kind word is missing or misspelt, with the line as it should
// read: the nearest kind word for a misspelt one, "via" before a route text, or the nearest of
// "header" and "date" for a lone word that misspells one of them.
std::string KindWordFault(const std::string& key, const std::string& word, std::string_view rest) {
  std::string message = "expected \"via\", \"not\" or \"file\" after the key " + key;
  std::string shown_key = SuggestedKey(key);
  if (word.empty()) {
    static constexpr std::string_view kLineWords[] = {"header", "date"};
    std::string lower = key;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    std::string nearest = NearestWord(lower, kLineWords);
    if (key.size() > 2 && EditDistance(lower, nearest) <= 2) {
      return message + ", found nothing: write " +
             (nearest == "header" ? "header 1 = TEXT" : "date 170 = 15 DEC 26") +
             " if that is what the line is, or " + shown_key + " via ROUTE";
    }
    return message + ", found nothing: write " + shown_key + " via ROUTE";
  }
  message += ", found \"" + word + "\"";
  std::string nearest = NearestWord(word, kKindWords);
  if (EditDistance(word, nearest) <= 2 && word.size() > 1) {
    std::string text(rest.empty() ? "ROUTE" : rest);
    return message + ": write \"" + nearest + "\" (" + shown_key + " " + nearest + " " + text + ")";
  }
  return message + ": write " + shown_key + " via " + word +
         (rest.empty() ? "" : " " + std::string(rest)) + " if that is the route";
}

void ParseRoute(LineReader& reader, int line, RouteList& list) {
  ListedRoute route;
  route.Line = line;
  route.Key = reader.Item();
  if (reader.Failed()) return;
  reader.SkipSpace();
  std::string word(reader.Word());
  if (word == "issue") {
    reader.SkipSpace();
    route.Issue = reader.Number(0, 255, "the issue of a route",
                                route.Key + " issue N via ROUTE, N from 0 to 255");
    if (reader.Failed()) return;
    reader.SkipSpace();
    word = reader.Word();
  }
  if (word == "via") {
    route.Kind = ListedRouteKind::kVia;
  } else if (word == "not") {
    route.Kind = ListedRouteKind::kNotVia;
  } else if (word == "file") {
    route.Kind = ListedRouteKind::kTextFile;
  } else {
    reader.SkipSpace();
    std::string rest = reader.RestOfLine();
    // A quoted rest that cannot be read is the fault of the line, as it is of any route text.
    if (reader.Failed()) return;
    return reader.Fail(KindWordFault(route.Key, word, rest));
  }
  reader.SkipSpace();
  if (reader.AtEnd()) {
    return reader.Fail("the route of " + route.Key + " has no text: write it after \"" + word +
                       "\", or \"\" for an empty one");
  }
  route.Text = reader.RestOfLine();
  if (reader.Failed()) return;
  list.Routes.push_back(std::move(route));
}

// Keys, header strings and route texts hold ASCII only, and a file saved as UTF-8 writes a
// letter such as "ü" in two bytes that would be taken as two codes of the list's own.
std::optional<std::string> NonAsciiFault(std::string_view line) {
  auto beyond =
      std::find_if(line.begin(), line.end(), [](char c) { return static_cast<uint8_t>(c) > 127; });
  if (beyond == line.end()) return std::nullopt;
  size_t position = static_cast<size_t>(beyond - line.begin());
  Utf8Character c = Utf8CharacterAt(line, position);
  std::string column = " at column " + std::to_string(ColumnOf(line, position));
  if (!c.Valid) {
    return "the line holds the byte " + PrintableText(line.substr(position, 1)) + column +
           ", which is no UTF-8 and no ASCII; keys, header and route texts take ASCII only: "
           "save the list as UTF-8 and write the character in ASCII";
  }
  std::string spelling = AsciiSpellingOf(c.Code);
  return "the line holds \"" + PrintableText(line.substr(position, c.Length)) + "\" (" +
         CodePointName(c.Code) + ")" + column +
         "; keys, header and route texts take ASCII only: write " +
         (spelling.empty() ? "it in ASCII letters" : Quoted(spelling) + " for it");
}

// A text as the parser reads it back: bare when that is unambiguous, else quoted.
std::string Printed(const std::string& text, bool is_key) {
  bool bare = !text.empty() && text.front() != '"' && !IsSpace(text.front()) &&
              !IsSpace(text.back()) && !(is_key && text.front() == '#');
  for (char c : text) bare = bare && IsPrintable(c) && !(is_key && IsSpace(c));
  if (bare) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (IsPrintable(c)) {
      quoted += c;
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      auto code = static_cast<uint8_t>(c);
      quoted += "\\x";
      quoted += kHex[code >> 4];
      quoted += kHex[code & 15];
    }
  }
  return quoted + "\"";
}

std::string KindWord(ListedRouteKind kind) {
  switch (kind) {
    case ListedRouteKind::kVia:
      return "via";
    case ListedRouteKind::kNotVia:
      return "not";
    case ListedRouteKind::kTextFile:
      return "file";
  }
  return "";
}

}  // namespace

HeaderStrings DefaultHeader() {
  return {"",
          "QSL Route List",
          std::to_string(ServedIssue),
          "Routes for radio amateurs",
          "Check a route before you send a card",
          "QSL route lookup",
          "Issue",
          "Route as listed in the current issue:",
          "The routes below come from older issues.",
          "They may be out of date, so check them",
          "before you send a card.",
          "--",
          "From issue",
          "the route of",
          "was",
          "32",
          "",
          std::to_string(ServedIssue),
          ""};
}

RouteList ParseRouteList(std::string_view text, const std::string& file_name) {
  RouteList list;
  list.FileName = file_name;
  list.Header = DefaultHeader();
  // Editors that save UTF-8 may put a byte order mark first; it is no part of the first line.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    LineReader reader(line);
    reader.SkipSpace();
    if (reader.AtEnd() || line.find_first_not_of(" \t") == line.find('#')) continue;
    std::string_view rest = line.substr(line.find_first_not_of(" \t"));
    bool date_line = rest.starts_with("date ") || rest.starts_with("date\t");
    // A date is stored as its bytes are written; keys, header and route texts are ASCII.
    if (std::optional<std::string> fault = date_line ? std::nullopt : NonAsciiFault(line)) {
      reader.Fail(*fault);
    } else if (rest.starts_with("header ") || rest.starts_with("header\t")) {
      reader.Word();
      ParseHeader(reader, number, list);
    } else if (date_line) {
      reader.Word();
      ParseDate(reader, number, list);
    } else {
      ParseRoute(reader, number, list);
    }
    // Escaped only when it may be listed: most faults of a list of bad lines are only counted.
    if (reader.Failed())
      list.Faults.Add(number, list.Faults.Lists(number) ? PrintableText(*reader.Fault()) : "");
  }
  if (list.HeaderLines[HeaderIssueCheck] == 0)
    list.Header[HeaderIssueCheck] = list.Header[HeaderIssueNumber];
  return list;
}

RouteList ParseRouteList(const ListText& text, const std::string& file_name) {
  RouteList list = ParseRouteList(text.Text, file_name);
  list.Faults.Add(text.Faults);
  return list;
}

std::string PrintRouteList(const RouteList& list) {
  std::string text;
  for (int e = 1; e <= HeaderStringCount; ++e) {
    text += "header " + std::to_string(e) + " = " + Printed(list.Header[e], false) + "\n";
  }
  text += "\n";
  for (const auto& [issue, date] : list.Dates) {
    text += "date " + std::to_string(issue) + " = " + Printed(date, false) + "\n";
  }
  text += "\n";
  for (const ListedRoute& route : list.Routes) {
    text +=
        RouteLine(Printed(route.Key, true), route.Issue, route.Kind, Printed(route.Text, false)) +
        "\n";
  }
  return text;
}

std::string RouteLine(std::string_view key, std::optional<int> issue, ListedRouteKind kind,
                      std::string_view text) {
  constexpr size_t kKeyColumn = 12;
  std::string line(key);
  if (line.size() < kKeyColumn) line.resize(kKeyColumn, ' ');
  line += " ";
  if (issue) line += "issue " + std::to_string(*issue) + " ";
  return line + KindWord(kind) + " " + std::string(text);
}

}  // namespace qm::tool
