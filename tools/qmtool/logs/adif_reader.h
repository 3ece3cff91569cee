#ifndef QM170_TOOLS_QMTOOL_LOGS_ADIF_READER_H_
#define QM170_TOOLS_QMTOOL_LOGS_ADIF_READER_H_

// ADIF logs in their tagged form (.adi), read as a stream of records: each record keeps its
// bytes exactly as the file holds them, with where each field lies in them, so that a writer
// copies every byte it does not change.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qm::tool {

// What no reading takes, not even a lenient one, so that a log never sizes memory by what it
// declares: a value longer than kLongestAdifValue, a record (or the text after the last one)
// longer than kLongestAdifRecord, a record of more than kMostAdifFields fields.
inline constexpr size_t kLongestAdifValue = size_t{1} << 20;
inline constexpr size_t kLongestAdifRecord = size_t{16} << 20;
inline constexpr size_t kMostAdifFields = 65536;

// A log that cannot be read: where it goes wrong and why.
class AdifError : public std::runtime_error {
 public:
  AdifError(int record, uint64_t offset, const std::string& reason, bool lenient_repairs);
  int record() const { return record_; }  // 0: the header
  uint64_t offset() const { return offset_; }
  const std::string& reason() const { return reason_; }  // what() without the place
  // A lenient reading would have taken it and gone on; false for what no reading takes.
  bool lenient_repairs() const { return lenient_repairs_; }

 private:
  int record_;
  uint64_t offset_;
  std::string reason_;
  bool lenient_repairs_;
};

// Where a fault lies, as the messages write it: "record 3, byte 120" or "header, byte 7".
std::string AdifPlace(int record, uint64_t offset);

struct AdifField {
  std::string_view Name;  // as written, in its own letter case
  std::string_view Type;  // the type indicator; empty when there is none
  std::string_view Value;
  size_t Begin = 0;       // its "<", counted from the start of the record's bytes
  size_t End = 0;         // just past its value
  bool Repaired = false;  // read leniently: its length was cut at the tag it ran into
};

// A record, or the header: everything from the end of the one before up to and including its
// end tag.
struct AdifRecord {
  std::string_view Bytes;
  uint64_t Offset = 0;  // of Bytes in the file
  int Number = 0;       // 1 for the first QSO; 0 for the header
  bool Header = false;  // ends in <EOH>
  size_t EndTag = 0;    // where <EOR> or <EOH> begins in Bytes
  // Read leniently: the file ended before its <EOR>; EndTag is Bytes.size().
  bool EndMissing = false;
  std::vector<AdifField> Fields;

  // The first field of that name, letter case aside; nullptr when there is none.
  const AdifField* Find(std::string_view upper_case_name) const;
};

// The blanks that lay a log out between its tags: a writer keeps them with the field before.
inline bool IsLayoutBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Field names compare without letter case; `upper_case_name` is written in capitals. Inline:
// readers of a record ask it of every field.
inline bool IsFieldName(std::string_view name, std::string_view upper_case_name) {
  if (name.size() != upper_case_name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper_case_name[i]) return false;
  }
  return true;
}

// Something a lenient reading took as a logging program would, and went on: each kind once
// per record, at its first place there, with how often the record has it.
enum class AdifRepairKind { kLengthCut, kEndMissing, kSecondHeader, kNulByte };
struct AdifRepair {
  int Record = 0;
  uint64_t Offset = 0;
  AdifRepairKind Kind = AdifRepairKind::kLengthCut;
  std::string What;  // of the first in the record
  size_t Count = 1;
};

// A "<" that begins no data specifier (a field name, a colon and a length): ADIF takes it as
// text, and so does every reading. Each kind is told once, at its first place in the log.
enum class AdifTextKind {
  kNoClosingBracket,
  kNotADataSpecifier,
  kFieldName,
  kNoLength,
  kLengthNotANumber,
  kTypeNotALetter
};
struct AdifNote {
  int Record = 0;
  uint64_t Offset = 0;
  AdifTextKind Kind = AdifTextKind::kNotADataSpecifier;
  std::string What;
};

class AdifReader {
 public:
  // Fills `buffer` with up to `size` bytes of the log; 0 at its end.
  using Source = std::function<size_t(char* buffer, size_t size)>;
  using RepairReport = std::function<void(const AdifRepair&)>;
  using NoteReport = std::function<void(const AdifNote&)>;

  // Strict unless `repairs` is given: then the reading is lenient and tells `repairs` what it
  // repaired, at the end of each record. `notes`, when given, hears of the text that is no
  // data specifier.
  explicit AdifReader(Source source, RepairReport repairs = nullptr, NoteReport notes = nullptr);

  // The next record (the header first, when the log has one); false after the last, when
  // Rest() holds the text after it. The record's views last until the next call. Throws
  // AdifError on a log that cannot be read.
  bool Next(AdifRecord& record);
  std::string_view Rest() const { return rest_; }

 private:
  // Makes at least `needed` bytes from begin_ available if the log has them; false if not.
  bool Have(size_t needed) { return end_ - begin_ >= needed || Fill(needed); }
  bool Fill(size_t needed);
  // A fault a lenient reading repairs (a NUL byte before it is told first); one that it does
  // not.
  [[noreturn]] void Fail(size_t at, const std::string& reason);
  [[noreturn]] void FailBeyondRepair(size_t at, const std::string& reason);
  void Repair(size_t at, AdifRepairKind kind, const std::string& what, size_t count = 1);
  void ReportRepairs();
  void Note(size_t at, AdifTextKind kind, const std::string& what);
  bool Lenient() const { return static_cast<bool>(repairs_); }
  // Reads the tag whose "<" is at `at` into `record`; returns where reading goes on, or 0 when
  // the "<" is text.
  size_t ReadTag(size_t at, AdifRecord& record, bool& ended);
  // The tags of nearly every log, read one after another without ReadTag's checks: "<EOR>",
  // and "<NAME:LENGTH>" or "<NAME:LENGTH:T>" whose value the buffer holds whole and that
  // holds no "<". Starts at the "<" at `next_tag`; moves `at` past each tag it reads, and
  // `next_tag` to the next "<" after it (npos: none in the buffer), or leaves it at the tag
  // that ReadTag is to read. Whether it read a tag.
  bool ReadCommonTags(size_t& at, size_t& next_tag, AdifRecord& record, bool& ended);
  // Adds the field whose tag lies from `at` to `tag_end`, with a value of `length` bytes.
  void AddField(AdifRecord& record, size_t at, size_t name_end, size_t type_begin, size_t type_end,
                size_t tag_end, size_t length, bool repaired);
  // Tells of the text at `at`, whose "<" begins no tag: `rest` is what follows the "<".
  void NoteText(size_t at, std::string_view rest);
  // Where a value's bytes from `value` on first hold a tag, within `length`; `length` if not.
  size_t CutAtNextTag(size_t value, size_t length);
  bool TagBeginsAt(size_t at, bool fields_only = false);
  // Where in the value an <EOR> is followed by a field, so that its length takes in the
  // record's end; npos when none is.
  size_t RecordEndInValue(size_t value, size_t length);
  // Whether the `length` bytes from `from` hold `c`.
  bool Holds(size_t from, size_t length, char c) const;
  // Refuses or repairs the NUL bytes between `from` and `to`.
  void CheckText(size_t from, size_t to);

  Source source_;
  RepairReport repairs_;
  NoteReport notes_;
  std::vector<AdifRepair> pending_repairs_;  // of the record being read
  std::vector<bool> noted_;                  // by AdifTextKind
  // Mapped whole, its pages taken only as the log fills them.
  struct BufferRelease {
    void operator()(char* buffer) const;
  };
  std::unique_ptr<char, BufferRelease> buffer_;
  size_t begin_ = 0;  // the record being read starts here in buffer_
  size_t end_ = 0;    // the bytes read so far end here
  bool at_end_ = false;
  uint64_t offset_ = 0;  // of buffer_[begin_] in the file
  int records_ = 0;
  bool header_possible_ = true;
  // The record being read: its views follow the bytes when reading more moves them.
  AdifRecord* filling_ = nullptr;
  std::string_view rest_;
  int reading_ = 0;  // the number of the record being read, for messages
  // The first "<" of the next record, counted from its start, when the last one's end showed it.
  size_t next_record_tag_ = std::string_view::npos;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LOGS_ADIF_READER_H_
