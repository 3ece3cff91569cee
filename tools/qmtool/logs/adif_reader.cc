#include "logs/adif_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qm::tool {
namespace {

constexpr size_t kReadSize = size_t{1} << 20;
// No tag of a field name and a length is longer; a "<" without a ">" this near begins no tag.
constexpr size_t kLongestTag = 256;
constexpr size_t kLongestLength = 9;  // digits

// Every tag's name is checked a character at a time: a table answers at once.
constexpr std::array<bool, 256> kNameCharacters = [] {
  std::array<bool, 256> table{};
  for (int c = '!'; c <= '~'; ++c) table[static_cast<size_t>(c)] = true;
  for (char c : {',', ':', '<', '>', '{', '}'}) table[static_cast<unsigned char>(c)] = false;
  return table;
}();

bool IsNameCharacter(char c) { return kNameCharacters[static_cast<unsigned char>(c)]; }

bool IsDigits(std::string_view text) {
  return !text.empty() && text.size() <= kLongestLength &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsTypeIndicator(std::string_view text) {
  return text.size() == 1 &&
         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// A tag's text between "<" and ">", split at its colons.
struct TagParts {
  std::string_view Name;
  std::string_view Length;
  std::string_view Type;
  int Count = 0;
};

TagParts SplitTag(std::string_view text) {
  TagParts parts;
  std::string_view* slots[] = {&parts.Name, &parts.Length, &parts.Type};
  while (true) {
    size_t colon = text.find(':');
    if (parts.Count == 3) {
      ++parts.Count;  // too many parts
      return parts;
    }
    *slots[parts.Count++] = text.substr(0, colon);
    if (colon == std::string_view::npos) return parts;
    text.remove_prefix(colon + 1);
  }
}

bool IsName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), IsNameCharacter);
}

// A text of the log in a message: its control codes as "?", so that none reaches a terminal.
std::string Printable(std::string_view text) {
  std::string printable(text);
  for (char& c : printable) {
    if (static_cast<unsigned char>(c) < ' ' || c == '\x7f') c = '?';
  }
  return printable;
}

size_t Number(std::string_view digits) {
  size_t number = 0;
  for (char c : digits) number = number * 10 + static_cast<size_t>(c - '0');
  return number;
}

}  // namespace

AdifError::AdifError(int record, uint64_t offset, const std::string& reason)
    : std::runtime_error(AdifPlace(record, offset) + ": " + reason),
      record_(record),
      offset_(offset) {}

std::string AdifPlace(int record, uint64_t offset) {
  return (record == 0 ? std::string("header") : "record " + std::to_string(record)) + ", byte " +
         std::to_string(offset);
}

bool IsFieldName(std::string_view name, std::string_view upper_case_name) {
  if (name.size() != upper_case_name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper_case_name[i]) return false;
  }
  return true;
}

const AdifField* AdifRecord::Find(std::string_view upper_case_name) const {
  for (const AdifField& field : Fields) {
    if (IsFieldName(field.Name, upper_case_name)) return &field;
  }
  return nullptr;
}

AdifReader::AdifReader(Source source, RepairReport report)
    : source_(std::move(source)), report_(std::move(report)) {
  buffer_.resize(kReadSize);
}

bool AdifReader::Have(size_t needed) {
  while (end_ - begin_ < needed) {
    if (at_end_) return false;
    if (begin_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    if (buffer_.size() - end_ < kReadSize / 2) buffer_.resize(std::max(buffer_.size() * 2, needed));
    size_t read = source_(buffer_.data() + end_, buffer_.size() - end_);
    if (read == 0) at_end_ = true;
    end_ += read;
  }
  return true;
}

void AdifReader::Fail(size_t at, const std::string& reason) const {
  throw AdifError(reading_, offset_ + at, reason);
}

void AdifReader::Repair(size_t at, const std::string& what) const {
  report_({reading_, offset_ + at, what});
}

void AdifReader::CheckText(size_t from, size_t to) const {
  const char* text = buffer_.data() + begin_;
  const void* nul = std::memchr(text + from, '\0', to - from);
  while (nul != nullptr) {
    size_t at = static_cast<size_t>(static_cast<const char*>(nul) - text);
    if (!Lenient()) Fail(at, "a NUL byte");
    Repair(at, "a NUL byte, kept as it is");
    nul = std::memchr(text + at + 1, '\0', to - at - 1);
  }
}

bool AdifReader::TagBeginsAt(size_t at) {
  Have(at + kLongestTag);
  size_t available = end_ - begin_;
  std::string_view rest(buffer_.data() + begin_ + at + 1,
                        std::min(available - at - 1, kLongestTag));
  size_t close = rest.find('>');
  if (close == std::string_view::npos) return false;
  TagParts parts = SplitTag(rest.substr(0, close));
  if (!IsName(parts.Name)) return false;
  if (parts.Count == 1) return IsFieldName(parts.Name, "EOR") || IsFieldName(parts.Name, "EOH");
  return parts.Count <= 3 && IsDigits(parts.Length) &&
         (parts.Count == 2 || IsTypeIndicator(parts.Type));
}

size_t AdifReader::CutAtNextTag(size_t value, size_t length) {
  for (size_t at = value; at < value + length; ++at) {
    if (buffer_[begin_ + at] == '<' && TagBeginsAt(at)) return at - value;
  }
  return length;
}

size_t AdifReader::ReadTag(size_t at, AdifRecord& record, bool& ended) {
  Have(at + kLongestTag + 2);
  size_t available = end_ - begin_;
  std::string_view rest(buffer_.data() + begin_ + at + 1,
                        std::min(available - at - 1, kLongestTag + 1));
  size_t close = rest.find('>');
  auto not_a_tag = [&](const std::string& why) -> size_t {
    if (!Lenient()) Fail(at, why);
    Repair(at, why + ", taken as text");
    return 0;
  };
  if (close == std::string_view::npos) return not_a_tag("a \"<\" that begins no tag");
  TagParts parts = SplitTag(rest.substr(0, close));
  if (!IsName(parts.Name) || parts.Count > 3)
    return not_a_tag("\"<" + Printable(rest.substr(0, close)) + ">\" is not a tag");
  size_t name_size = parts.Name.size();
  // The buffer may move as more of the log is read: the name is taken from where it lies.
  auto name = [&] { return std::string(buffer_.data() + begin_ + at + 1, name_size); };
  size_t tag_end = at + 1 + close + 1;
  if (parts.Count == 1) {
    bool header = IsFieldName(parts.Name, "EOH") && header_possible_;
    if (IsFieldName(parts.Name, "EOR") || header) {
      record.Header = header;
      record.EndTag = at;
      ended = true;
      return tag_end;
    }
    {
      // Appended piece by piece: GCC 12's false -Wrestrict warning (CMakeLists.txt).
      std::string message(1, '<');
      message += name();
      message += "> has no length";
      return not_a_tag(message);
    }
  }
  if (!IsDigits(parts.Length))
    return not_a_tag("the length of " + name() + " is not a number: \"" + Printable(parts.Length) +
                     "\"");
  if (parts.Count == 3 && !IsTypeIndicator(parts.Type))
    return not_a_tag("the type indicator of " + name() + " is not a letter: \"" +
                     Printable(parts.Type) + "\"");
  size_t length = Number(parts.Length);
  size_t name_end = at + 1 + name_size;
  size_t type_begin = parts.Count == 3 ? name_end + 1 + parts.Length.size() + 1 : name_end;
  size_t type_end = type_begin + parts.Type.size();
  bool repaired = false;
  if (!Have(tag_end + length)) {
    size_t left = end_ - begin_ - tag_end;
    if (!Lenient()) {
      Fail(at, "the value of " + name() + " runs past the end of the file: its length is " +
                   std::to_string(length) + ", " + std::to_string(left) + " bytes are left");
    }
    length = CutAtNextTag(tag_end, left);
    repaired = true;
  } else if (Lenient()) {
    size_t cut = CutAtNextTag(tag_end, length);
    repaired = cut != length;
    length = cut;
  }
  if (repaired) {
    Repair(at, "the value of " + name() + " runs past the next tag or the end of the file: " +
                   "its length taken as " + std::to_string(length));
  }
  CheckText(tag_end, tag_end + length);
  spans_.push_back({at, name_end, type_begin, type_end, tag_end, tag_end + length, repaired});
  return tag_end + length;
}

bool AdifReader::Next(AdifRecord& record) {
  record.Fields.clear();
  record.Header = false;
  record.EndMissing = false;
  spans_.clear();
  if (header_possible_ && Have(1)) reading_ = buffer_[begin_] == '<' ? 1 : 0;
  if (!header_possible_) reading_ = records_ + 1;
  size_t at = 0;
  bool ended = false;
  while (!ended) {
    if (!Have(at + 1)) {
      if (spans_.empty()) {
        rest_ = std::string_view(buffer_.data() + begin_, at);
        begin_ += at;
        offset_ += at;
        return false;
      }
      if (!Lenient()) Fail(at, "the file ends before the record's <EOR>");
      Repair(at, "the file ends before the record's <EOR>: the record taken as ending there");
      record.EndMissing = true;
      record.EndTag = at;
      break;
    }
    const char* text = buffer_.data() + begin_;
    size_t available = end_ - begin_;
    const void* found = std::memchr(text + at, '<', available - at);
    if (found == nullptr) {
      CheckText(at, available);
      at = available;
      continue;
    }
    size_t tag = static_cast<size_t>(static_cast<const char*>(found) - text);
    CheckText(at, tag);
    size_t next = ReadTag(tag, record, ended);
    at = next != 0 ? next : tag + 1;
  }
  const char* text = buffer_.data() + begin_;
  record.Bytes = std::string_view(text, at);
  record.Offset = offset_;
  for (const FieldSpan& span : spans_) {
    AdifField& field = record.Fields.emplace_back();
    field.Name = std::string_view(text + span.Begin + 1, span.NameEnd - span.Begin - 1);
    field.Type = std::string_view(text + span.TypeBegin, span.TypeEnd - span.TypeBegin);
    field.Value = std::string_view(text + span.Value, span.End - span.Value);
    field.Begin = span.Begin;
    field.End = span.End;
    field.Repaired = span.Repaired;
  }
  header_possible_ = false;
  record.Number = record.Header ? 0 : ++records_;
  begin_ += at;
  offset_ += at;
  return true;
}

}  // namespace qm::tool
