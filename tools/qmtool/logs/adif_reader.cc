#include "logs/adif_reader.h"

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>

#include "base/numbers.h"
#include "common/printable_text.h"

namespace qm::tool {
namespace {

constexpr size_t kReadSize = size_t{1} << 20;
// No tag of a field name and a length is longer; a "<" without a ">" this near begins no tag.
constexpr size_t kLongestTag = 256;
constexpr size_t kLongestLength = 9;  // digits
// What the buffer can hold: a record at its longest, a value at its longest beginning at its
// end, the tags looked at beyond it and a read. Its pages are only taken as the log fills
// them, so that a log of short records keeps to a few of them.
constexpr size_t kBufferSize = kLongestAdifRecord + kLongestAdifValue + 4 * kLongestTag + kReadSize;
// The tag scan looks at the bytes a block of this many at a time, and at a tag this many bytes
// at once; it may look past the bytes read, never past the mapping.
constexpr size_t kBlock = 64;
constexpr size_t kTagWindow = 32;
constexpr size_t kMappedSize = kBufferSize + kBlock;
// The size of noted_, which is indexed by AdifTextKind: a new kind needs a larger number here.
constexpr size_t kTextKinds = 6;

// Every tag's name is checked a character at a time: a table answers at once.
constexpr std::array<bool, 256> kNameCharacters = [] {
  std::array<bool, 256> table{};
  for (int c = '!'; c <= '~'; ++c) table[static_cast<size_t>(c)] = true;
  for (char c : {',', ':', '<', '>', '{', '}'}) table[static_cast<unsigned char>(c)] = false;
  return table;
}();

// The cast keeps a byte from 128 up from becoming a negative index where char is signed.
bool IsNameCharacter(char c) { return kNameCharacters[static_cast<unsigned char>(c)]; }

bool IsDigits(std::string_view text) { return DigitsValue(text, kLongestLength).has_value(); }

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

// Splits without judging the parts, so that NoteText can say which of them is wrong. A third colon
// sets Count to 4 and drops the rest: "A:1:N:x" gives A, 1, N and 4.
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

// Reads `text`, what follows a "<", as a tag: "NAME>", "NAME:LENGTH>" or "NAME:LENGTH:T>",
// in one pass. Sets `close` to the place of its ">"; false for anything else.
bool ReadDataSpecifier(std::string_view text, TagParts& parts, size_t& close) {
  // For "CALL:4:S>" the name ends at 4, the length is "4", the type "S" and `close` is 8. On
  // failure `parts` may be partly filled and must not be used.
  size_t at = 0;
  while (at < text.size() && IsNameCharacter(text[at])) ++at;
  if (at == 0 || at == text.size()) return false;
  parts.Name = text.substr(0, at);
  parts.Count = 1;
  if (text[at] == '>') {
    close = at;
    return true;
  }
  if (text[at] != ':') return false;
  size_t digits = ++at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  if (at == digits || at - digits > kLongestLength || at == text.size()) return false;
  parts.Length = text.substr(digits, at - digits);
  parts.Count = 2;
  if (text[at] == ':') {
    // The type letter and the ">" after it must both lie within the text, hence the test of at + 2
    // before either is looked at.
    if (at + 2 >= text.size() || !IsTypeIndicator(text.substr(at + 1, 1)) || text[at + 2] != '>')
      return false;
    parts.Type = text.substr(at + 1, 1);
    parts.Count = 3;
    at += 2;
  }
  if (text[at] != '>') return false;
  close = at;
  return true;
}

// The "<" among the kBlock bytes at `text`, a bit each, the first byte's the lowest.
uint64_t TagStartsIn(const char* text) {
#if defined(__SSE2__)
  const __m128i start = _mm_set1_epi8('<');
  uint64_t found = 0;
  for (size_t part = 0; part < kBlock / 16; ++part) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * part));
    auto bits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, start)));
    found |= uint64_t{bits} << (16 * part);
  }
  return found;
#else
  uint64_t found = 0;
  for (size_t at = 0; at < kBlock; ++at) found |= uint64_t{text[at] == '<'} << at;
  return found;
#endif
}

// 16 bytes of a tag, a bit each: those that are no name character, and those of them that are
// a colon or a ">", the bytes that end a tag's parts.
struct TagBytes {
  uint32_t NoName = 0;
  uint32_t PartEnds = 0;
};

TagBytes TagBytesAt(const char* text) {
  TagBytes found;
#if defined(__SSE2__)
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  // Moved so that "!" to "~" come to -128 to -35, and every other byte above.
  __m128i outside = _mm_cmpgt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(0x5f)),
                                   _mm_set1_epi8(static_cast<char>(-35)));
  // ":" and ">" differ in one bit alone, and so do "," and "<".
  __m128i ends = _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x04)), _mm_set1_epi8('>'));
  __m128i excluded =
      _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x10)), _mm_set1_epi8('<')),
                   _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('{')),
                                _mm_cmpeq_epi8(bytes, _mm_set1_epi8('}'))));
  __m128i no_name = _mm_or_si128(_mm_or_si128(outside, ends), excluded);
  found.NoName = static_cast<uint32_t>(_mm_movemask_epi8(no_name));
  found.PartEnds = static_cast<uint32_t>(_mm_movemask_epi8(ends));
#else
  for (size_t at = 0; at < 16; ++at) {
    found.NoName |= uint32_t{!IsNameCharacter(text[at])} << at;
    found.PartEnds |= uint32_t{text[at] == ':' || text[at] == '>'} << at;
  }
#endif
  return found;
}

// The kTagWindow bytes after a tag's "<" as TagBytes: the second 16 looked at only when the
// first do not end both the name and the length, as they do in most tags.
TagBytes TagWindowAt(const char* text) {
  TagBytes window = TagBytesAt(text);
  if ((window.NoName & (window.NoName - 1)) == 0) {
    TagBytes more = TagBytesAt(text + 16);
    window.NoName |= more.NoName << 16;
    window.PartEnds |= more.PartEnds << 16;
  }
  return window;
}

// The number that the `count` digits at `text` write, 1 to 8 of them; nullopt when one of them
// is no digit. Eight bytes from `text` are there to be read.
std::optional<uint32_t> LengthIn(const char* text, size_t count) {
  // Most lengths have a digit or two: those take neither the word nor its multiplications.
  if (count <= 2) {
    uint32_t first = static_cast<unsigned char>(text[0]) - uint32_t{'0'};
    uint32_t second = static_cast<unsigned char>(text[1]) - uint32_t{'0'};
    if (std::max(first, count == 2 ? second : 0) > 9) return std::nullopt;
    return count == 2 ? first * 10 + second : first;
  }
  std::optional<int> value = DigitsValueInWord(text, count);
  if (!value) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

bool IsName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), IsNameCharacter);
}

bool IsEndOfRecordTag(std::string_view text) {
  return text.size() >= 5 && text[0] == '<' && IsFieldName(text.substr(1, 3), "EOR") &&
         text[4] == '>';
}

// Expects digits that have been checked already, at most kLongestLength of them.
size_t Number(std::string_view digits) {
  size_t number = 0;
  for (char c : digits) number = number * 10 + static_cast<size_t>(c - '0');
  return number;
}

// The buffer as memory that the system provides a page at a time as it is first written.
char* MapBuffer() {
  void* buffer = mmap(nullptr, kMappedSize, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (buffer == MAP_FAILED) throw std::bad_alloc();
  return static_cast<char*>(buffer);
}

}  // namespace

AdifError::AdifError(int record, uint64_t offset, const std::string& reason, bool lenient_repairs)
    : std::runtime_error(AdifPlace(record, offset) + ": " + reason),
      record_(record),
      offset_(offset),
      reason_(reason),
      lenient_repairs_(lenient_repairs) {}

std::string AdifPlace(int record, uint64_t offset) {
  return (record == 0 ? std::string("header") : "record " + std::to_string(record)) + ", byte " +
         std::to_string(offset);
}

// Returns the first field of that name, so a later duplicate is not seen. The pointer leads into
// Fields and ends with the next change to it.
const AdifField* AdifRecord::Find(std::string_view upper_case_name) const {
  for (const AdifField& field : Fields) {
    if (IsFieldName(field.Name, upper_case_name)) return &field;
  }
  return nullptr;
}

AdifReader::AdifReader(Source source, RepairReport repairs, NoteReport notes)
    : source_(std::move(source)),
      repairs_(std::move(repairs)),
      notes_(std::move(notes)),
      noted_(kTextKinds, false),
      buffer_(MapBuffer()) {}

void AdifReader::BufferRelease::operator()(char* buffer) const { munmap(buffer, kMappedSize); }

bool AdifReader::Fill(size_t needed) {
  while (end_ - begin_ < needed) {
    if (at_end_) return false;
    if (begin_ > 0) {
      std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
      if (filling_ != nullptr) {
        auto moved = [this](std::string_view& view) {
          view = std::string_view(view.data() - begin_, view.size());
        };
        for (AdifField& field : filling_->Fields) {
          moved(field.Name);
          moved(field.Type);
          moved(field.Value);
        }
      }
      end_ -= begin_;
      begin_ = 0;
    }
    // The bounds on values and records keep every request within the buffer.
    if (end_ == kBufferSize) throw std::logic_error("the ADIF reader's buffer is full");
    size_t read = source_(buffer_.get() + end_, std::min(kReadSize, kBufferSize - end_));
    if (read == 0) at_end_ = true;
    end_ += read;
  }
  return true;
}

void AdifReader::Fail(size_t at, const std::string& reason) {
  // The text before the fault is checked first, so that a NUL byte there is reported instead,
  // being the earlier fault.
  CheckText(0, at);
  ReportRepairs();
  throw AdifError(reading_, offset_ + at, reason, true);
}

// Repairs made earlier in the same record are still reported before the throw. Callers run
// CheckText themselves where it is needed.
void AdifReader::FailBeyondRepair(size_t at, const std::string& reason) {
  ReportRepairs();
  throw AdifError(reading_, offset_ + at, reason, false);
}

// Repairs of one kind within a record become a single report, with the place and wording of the
// first and the counts added up. Every caller gets here in lenient mode only, so nothing is
// pending in strict mode.
void AdifReader::Repair(size_t at, AdifRepairKind kind, const std::string& what, size_t count) {
  for (AdifRepair& pending : pending_repairs_) {
    if (pending.Kind == kind) {
      pending.Count += count;
      return;
    }
  }
  pending_repairs_.push_back({reading_, offset_ + at, kind, what, count});
}

void AdifReader::ReportRepairs() {
  for (const AdifRepair& repair : pending_repairs_) repairs_(repair);
  pending_repairs_.clear();
}

void AdifReader::Note(size_t at, AdifTextKind kind, const std::string& what) {
  size_t index = static_cast<size_t>(kind);
  // A kind is told once in the life of the reader, not once per record, so a log full of stray "<"
  // gives one note.
  if (noted_[index]) return;
  noted_[index] = true;
  if (notes_) notes_({reading_, offset_ + at, kind, what});
}

bool AdifReader::Holds(size_t from, size_t length, char c) const {
  return std::memchr(buffer_.get() + begin_ + from, c, length) != nullptr;
}

// Strict mode throws at the first NUL byte; lenient mode leaves the bytes in place and makes one
// repair that counts those from the first to `to`.
void AdifReader::CheckText(size_t from, size_t to) {
  const char* text = buffer_.get() + begin_;
  const void* nul = std::memchr(text + from, '\0', to - from);
  if (nul == nullptr) return;
  size_t at = static_cast<size_t>(static_cast<const char*>(nul) - text);
  if (!Lenient()) {
    ReportRepairs();
    throw AdifError(reading_, offset_ + at, "a NUL byte", true);
  }
  size_t count = static_cast<size_t>(std::count(text + at, text + to, '\0'));
  Repair(at, AdifRepairKind::kNulByte, "a NUL byte, kept as it is", count);
}

// `at` must be the place of a "<" that is in the buffer. Near the end of the log fewer bytes than
// asked for may be there, so the view is cut to what is available. With `fields_only`, <EOR> and
// <EOH> do not count as tags.
bool AdifReader::TagBeginsAt(size_t at, bool fields_only) {
  Have(at + kLongestTag);
  size_t available = end_ - begin_;
  std::string_view rest(buffer_.get() + begin_ + at + 1, std::min(available - at - 1, kLongestTag));
  TagParts parts;
  size_t close = 0;
  if (!ReadDataSpecifier(rest, parts, close)) return false;
  if (parts.Count == 1)
    return !fields_only && (IsFieldName(parts.Name, "EOR") || IsFieldName(parts.Name, "EOH"));
  return true;
}

// Gives the number of value bytes before the first tag, or `length` if there is none. In
// "<CALL:9>W1AW<BAND:3>20M" the nine bytes are "W1AW<BAND"; the tag is recognised by reading on
// past them, and the result is 4. The buffer is addressed afresh on each pass because TagBeginsAt
// may move it.
size_t AdifReader::CutAtNextTag(size_t value, size_t length) {
  for (size_t at = value; at < value + length; ++at) {
    if (buffer_.get()[begin_ + at] == '<' && TagBeginsAt(at)) return at - value;
  }
  return length;
}

// Finds an <EOR> inside a value that is followed, after blanks at most, by a field. An <EOR> alone
// may be part of a text, but with a field behind it the length has most likely swallowed a
// record's end. For "<CALL:20>W1AW<EOR>" with a line feed and "<CALL:5>K1ABC" after it, the result
// is the value's start plus 4.
size_t AdifReader::RecordEndInValue(size_t value, size_t length) {
  const char* text = buffer_.get() + begin_;
  for (size_t at = value; at + 5 <= value + length; ++at) {
    const void* found = std::memchr(text + at, '<', value + length - at);
    if (found == nullptr) return std::string_view::npos;
    at = static_cast<size_t>(static_cast<const char*>(found) - text);
    if (!IsEndOfRecordTag(std::string_view(text + at, std::min<size_t>(5, value + length - at))))
      continue;
    size_t after = at + 5;
    while (after < at + kLongestTag && Have(after + 1) &&
           IsLayoutBlank(buffer_.get()[begin_ + after]))
      ++after;
    bool field_follows =
        Have(after + 1) && buffer_.get()[begin_ + after] == '<' && TagBeginsAt(after, true);
    // Looking ahead may have moved the buffer, so the pointer is taken again before the loop goes
    // on.
    text = buffer_.get() + begin_;
    if (field_follows) return at;
  }
  return std::string_view::npos;
}

// Runs after ReadDataSpecifier has refused the text and finds the reason to give, from the
// coarsest to the finest.
void AdifReader::NoteText(size_t at, std::string_view rest) {
  size_t close = rest.find('>');
  // Each kind is told once: its message is made only then.
  auto text = [&](AdifTextKind kind, auto why) {
    if (!noted_[static_cast<size_t>(kind)]) Note(at, kind, why());
  };
  auto tag_text = [&] { return "\"<" + ControlsAsQuestionMarks(rest.substr(0, close)) + ">\""; };
  if (close == std::string_view::npos) {
    return text(AdifTextKind::kNoClosingBracket,
                [] { return std::string("a \"<\" that begins no data specifier"); });
  }
  TagParts parts = SplitTag(rest.substr(0, close));
  auto no_data_specifier = [&] { return tag_text() + " is no data specifier"; };
  if (parts.Count > 3 || parts.Count == 1 || parts.Name.empty())
    return text(AdifTextKind::kNotADataSpecifier, no_data_specifier);
  if (!IsName(parts.Name)) {
    // "<MY CALL:5>" has a proper length, so its name is blamed; "<a b:c>" has none and is no data
    // specifier at all.
    if (!IsDigits(parts.Length)) return text(AdifTextKind::kNotADataSpecifier, no_data_specifier);
    return text(AdifTextKind::kFieldName, [&] {
      return tag_text() +
             " is no data specifier: ADIF allows no blank, comma, colon, angle or curly bracket "
             "in a field name";
    });
  }
  if (!IsDigits(parts.Length)) {
    return text(AdifTextKind::kLengthNotANumber, [&] {
      return "the length of " + std::string(parts.Name) + " is not a number: \"" +
             ControlsAsQuestionMarks(parts.Length) + "\"";
    });
  }
  // Name and length have passed, and with two parts the tag would have been accepted, so it is the
  // type that is wrong.
  text(AdifTextKind::kTypeNotALetter, [&] {
    return "the type indicator of " + std::string(parts.Name) + " is not a letter: \"" +
           ControlsAsQuestionMarks(parts.Type) + "\"";
  });
}

// Out of the way of ReadCommonTag's loop, which rarely needs it.
[[gnu::noinline]] size_t AdifReader::ReadTag(size_t at, AdifRecord& record, bool& ended) {
  Have(at + kLongestTag + 2);
  size_t available = end_ - begin_;
  std::string_view rest(buffer_.get() + begin_ + at + 1,
                        std::min(available - at - 1, kLongestTag + 1));
  TagParts parts;
  size_t close = 0;
  if (!ReadDataSpecifier(rest, parts, close)) {
    NoteText(at, rest);
    return 0;
  }
  size_t name_size = parts.Name.size();
  // The buffer may move as more of the log is read: the name is taken from where it lies.
  auto name = [&] { return std::string(buffer_.get() + begin_ + at + 1, name_size); };
  size_t tag_end = at + 1 + close + 1;
  if (parts.Count == 1) {
    if (IsFieldName(parts.Name, "EOR") || (IsFieldName(parts.Name, "EOH") && header_possible_)) {
      record.Header = !IsFieldName(parts.Name, "EOR");
      record.EndTag = at;
      ended = true;
      return tag_end;
    }
    if (IsFieldName(parts.Name, "EOH")) {
      if (!Lenient()) Fail(at, "a second header: an <EOH> after the first header or a record");
      Repair(at, AdifRepairKind::kSecondHeader, "a second header, read as a header");
      record.Header = true;
      record.EndTag = at;
      ended = true;
      return tag_end;
    }
    if (!noted_[static_cast<size_t>(AdifTextKind::kNoLength)]) {
      Note(at, AdifTextKind::kNoLength,
           "\"<" + ControlsAsQuestionMarks(rest.substr(0, close)) +
               ">\" is no data specifier: it has no length");
    }
    return 0;
  }
  if (record.Fields.size() == kMostAdifFields) {
    CheckText(0, at);
    FailBeyondRepair(at, "the record has more than " + std::to_string(kMostAdifFields) +
                             " fields, the most a record may have");
  }
  size_t declared = Number(parts.Length);
  size_t name_end = at + 1 + name_size;
  size_t type_begin = parts.Count == 3 ? name_end + 1 + parts.Length.size() + 1 : name_end;
  size_t type_end = type_begin + parts.Type.size();
  // Never more of the log is read for a value than a value may hold, whatever its length says.
  size_t reach = std::min(declared, kLongestAdifValue + 1);
  Have(tag_end + reach);
  size_t left = end_ - begin_ - tag_end;
  bool past_the_end = left < declared;
  size_t length = declared;
  bool repaired = false;
  if (past_the_end && left < reach) {
    if (!Lenient()) {
      Fail(at, "the value of " + name() + " runs past the end of the file: its length is " +
                   std::to_string(declared) + ", " + std::to_string(left) + " bytes are left");
    }
    length = CutAtNextTag(tag_end, left);
    repaired = true;
  } else if (declared > kLongestAdifValue) {
    size_t cut = CutAtNextTag(tag_end, reach);
    std::string why = "the value of " + name() + " is " + std::to_string(declared) +
                      " bytes long, more than the " + std::to_string(kLongestAdifValue) +
                      " a value may have";
    if (cut == reach) {
      CheckText(0, at);
      FailBeyondRepair(at, why);
    }
    if (!Lenient()) Fail(at, why);
    length = cut;
    repaired = true;
  } else if (Holds(tag_end, declared, '<')) {
    if (Lenient()) {
      length = CutAtNextTag(tag_end, declared);
      repaired = length != declared;
    } else if (size_t end = RecordEndInValue(tag_end, declared); end != std::string_view::npos) {
      Fail(at, "the value of " + name() + " takes in the record's end: its length is " +
                   std::to_string(declared) + ", and a field follows the <EOR> at byte " +
                   std::to_string(offset_ + end) + " within it");
    }
  }
  if (repaired) {
    Repair(at, AdifRepairKind::kLengthCut,
           "the value of " + name() + " runs past the next tag or the end of the file: " +
               "its length taken as " + std::to_string(length));
  }
  AddField(record, at, name_end, type_begin, type_end, tag_end, length, repaired);
  return tag_end + length;
}

void AdifReader::AddField(AdifRecord& record, size_t at, size_t name_end, size_t type_begin,
                          size_t type_end, size_t tag_end, size_t length, bool repaired) {
  const char* text = buffer_.get() + begin_;
  AdifField& field = record.Fields.emplace_back();
  field.Name = std::string_view(text + at + 1, name_end - at - 1);
  field.Type = std::string_view(text + type_begin, type_end - type_begin);
  field.Value = std::string_view(text + tag_end, length);
  field.Begin = at;
  field.End = tag_end + length;
  field.Repaired = repaired;
}

bool AdifReader::ReadCommonTags(size_t& at, size_t& next_tag, AdifRecord& record, bool& ended) {
  // The buffer's place and size held here, where the fields written cannot change them.
  const char* text = buffer_.get() + begin_;
  const size_t available = end_ - begin_;
  // ReadTag looks this far at the most, and reads more of the log for it while there is more.
  constexpr size_t kFarthest = kLongestTag + 1;
  const size_t last = at_end_ ? available : available > kFarthest ? available - kFarthest : 0;
  // The "<" of the block from `block` on, from the tag being read on: the next tag is found by
  // them without waiting for the length of this one.
  size_t block = next_tag;
  auto starts_of_block = [&] {
    uint64_t starts = TagStartsIn(text + block);
    size_t left = available - block;
    return left >= kBlock ? starts : starts & ((uint64_t{1} << left) - 1);
  };
  uint64_t starts = next_tag < available ? starts_of_block() : 0;
  size_t fields_left = kMostAdifFields - record.Fields.size();
  // Held here while the loop runs, where the fields written cannot change them.
  size_t at_tag = next_tag;
  size_t reached = at;
  bool read = false;
  for (; at_tag < last && fields_left > 0 && reached <= kLongestAdifRecord; --fields_left) {
    // Near the end of the log, ReadTag reads what is left.
    if (available - at_tag - 1 < kTagWindow + sizeof(uint64_t)) break;
    const char* tag = text + at_tag + 1;
    TagBytes window = TagWindowAt(tag);
    // The name: name characters up to a colon or a ">".
    if (window.NoName == 0) break;
    auto name_size = static_cast<size_t>(__builtin_ctz(window.NoName));
    if (name_size == 0 || (window.PartEnds >> name_size & 1) == 0) break;
    if (tag[name_size] == '>') {
      if (!IsFieldName(std::string_view(tag, name_size), "EOR")) break;
      record.EndTag = at_tag;
      ended = true;
      // The next record's first tag, when this block shows it.
      starts &= starts - 1;
      next_tag = starts == 0 ? std::string_view::npos
                             : block + static_cast<size_t>(__builtin_ctzll(starts));
      at = at_tag + 1 + name_size + 1;
      return true;
    }
    // The length: digits up to a colon or a ">".
    uint32_t after_colon = window.NoName & (window.NoName - 1);  // the name's end cleared
    if (after_colon == 0) break;
    auto close = static_cast<size_t>(__builtin_ctz(after_colon));
    size_t digits = close - name_size - 1;
    if (digits == 0 || digits > sizeof(uint64_t) || (window.PartEnds >> close & 1) == 0) break;
    std::optional<uint32_t> declared = LengthIn(tag + name_size + 1, digits);
    if (!declared) break;
    size_t type_begin = at_tag + 1 + name_size;
    size_t type_end = type_begin;
    if (tag[close] == ':') {
      if (!IsTypeIndicator(std::string_view(tag + close + 1, 1)) || tag[close + 2] != '>') break;
      type_begin = at_tag + 1 + close + 1;
      type_end = type_begin + 1;
      close += 2;
    }
    size_t tag_end = at_tag + 1 + close + 1;
    if (*declared > kLongestAdifValue || available - tag_end < *declared) break;
    // The next "<" after this one: a "<" in the value, which ReadTag looks into, or else the
    // next tag.
    starts &= starts - 1;
    while (starts == 0 && block + kBlock < available) {
      block += kBlock;
      starts = starts_of_block();
    }
    size_t after =
        starts == 0 ? std::string_view::npos : block + static_cast<size_t>(__builtin_ctzll(starts));
    if (after < tag_end + *declared) break;
    record.Fields.push_back({std::string_view(tag, name_size),
                             std::string_view(text + type_begin, type_end - type_begin),
                             std::string_view(text + tag_end, *declared), at_tag,
                             tag_end + *declared, false});
    reached = tag_end + *declared;
    at_tag = after;
    read = true;
  }
  at = reached;
  next_tag = at_tag;
  return read;
}

bool AdifReader::Next(AdifRecord& record) {
  record.Fields.clear();
  record.Header = false;
  record.EndMissing = false;
  filling_ = &record;
  if (header_possible_ && Have(1)) reading_ = buffer_.get()[begin_] == '<' ? 1 : 0;
  if (!header_possible_) reading_ = records_ + 1;
  size_t at = 0;
  // A "<" at or after `at`, once a search found it.
  size_t next_tag = next_record_tag_;
  next_record_tag_ = std::string_view::npos;
  bool ended = false;
  while (!ended) {
    if (at > kLongestAdifRecord) {
      CheckText(0, at);
      FailBeyondRepair(0, "the record is longer than " + std::to_string(kLongestAdifRecord) +
                              " bytes, the most a record may be");
    }
    if (!Have(at + 1)) {
      if (record.Fields.empty()) {
        CheckText(0, at);
        ReportRepairs();
        rest_ = std::string_view(buffer_.get() + begin_, at);
        begin_ += at;
        offset_ += at;
        return false;
      }
      if (!Lenient()) Fail(at, "the file ends before the record's <EOR>");
      Repair(at, AdifRepairKind::kEndMissing,
             "the file ends before the record's <EOR>: the record taken as ending there");
      record.EndMissing = true;
      record.EndTag = at;
      break;
    }
    const char* text = buffer_.get() + begin_;
    size_t available = end_ - begin_;
    if (next_tag < at || next_tag >= available) {
      const void* found = std::memchr(text + at, '<', available - at);
      if (found == nullptr) {
        at = available;
        continue;
      }
      next_tag = static_cast<size_t>(static_cast<const char*>(found) - text);
    }
    if (ReadCommonTags(at, next_tag, record, ended)) continue;
    size_t tag = next_tag;
    next_tag = std::string_view::npos;
    size_t next = ReadTag(tag, record, ended);
    at = next != 0 ? next : tag + 1;
  }
  CheckText(0, at);
  if (ended && next_tag != std::string_view::npos && next_tag >= at)
    next_record_tag_ = next_tag - at;
  record.Bytes = std::string_view(buffer_.get() + begin_, at);
  record.Offset = offset_;
  if (Lenient()) ReportRepairs();
  header_possible_ = false;
  record.Number = record.Header ? 0 : ++records_;
  begin_ += at;
  offset_ += at;
  return true;
}

}  // namespace qm::tool
