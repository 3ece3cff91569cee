/*
 * Reads one data file and gathers a line of text for each inconsistency, so that a single run can
 * report many of them. The header is decoded first, because the index records and the references
 * in them are decoded with the bias it supplies. One pass over the index then fills the record
 * list, the key set and the set of dated issues, and the later checks work from these rather than
 * scanning again. A header that cannot be split, or whose bias is out of range, ends the run early
 * with the problems found so far.
 */
#include "list/check.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "base/fatal_error.h"
#include "base/numbers.h"
#include "base/text.h"
#include "datafile/codec_error.h"
#include "datafile/header_load.h"
#include "datafile/record_view.h"
#include "datafile/six_bit.h"
#include "list/builder.h"
#include "lookup/index_scan.h"
#include "lookup/search.h"

namespace qm::tool {
namespace {

// Measures the file by reading it in steps of 65536 bytes until a read comes back short. A file of
// exactly 65536 bytes therefore takes a second read, which returns 0 and ends the loop.
int64_t FileLength(FileSystem& files, const std::string& path) {
  std::unique_ptr<ReadableFile> file = files.Open(path, MissingFile::kReadsAsEmpty);
  std::vector<uint8_t> buffer(1 << 16);
  int64_t length = 0;
  // The limit is tested before each read, so the result can pass AddressableEnd by less than one
  // buffer.
  while (length < AddressableEnd) {
    size_t n = file->ReadAt(length, buffer.data(), buffer.size());
    length += static_cast<int64_t>(n);
    if (n < buffer.size()) break;
  }
  return length;
}

// Serves one run: Check moves the report out at its end, and the sets and records gathered on the
// way are not cleared.
class Checker {
 public:
  Checker(FileSystem& files, const std::string& path) : files_(files), path_(path) {
    issue_.DataFilePath = path;
  }

  CheckReport Check() {
    length_ = FileLength(files_, path_);
    // The offset of the record after the last one is the first byte past the region, hence the "-
    // 1" in the messages.
    const int64_t index_end = RecordOffset(LastIndexRecord + 1, IndexRecordLength);
    const int64_t header_end = RecordOffset(TextBlockBase + 1, TextRecordLength);
    // The messages name the last byte of each region.
    if (length_ < index_end) {
      // A short file does not end the run; the checks below use InFile to tell which records it
      // still holds whole.
      Problem("the file ends at byte " + std::to_string(length_) +
              ", inside the index, which ends at byte " + std::to_string(index_end - 1));
    } else if (length_ < header_end) {
      Problem("the file ends at byte " + std::to_string(length_) +
              ", inside the header blocks, which end at byte " + std::to_string(header_end - 1));
    }
    if (!CheckHeader()) return std::move(report_);
    // Must come before the checks below, which read what it gathers. CheckFollowUps in particular
    // needs the complete key set, since a route may name a key that stands later in the index.
    ReadIndex();
    CheckReferences();
    CheckOrder();
    CheckSearch();
    CheckEnds();
    CheckFollowUps();
    ListTextFiles();
    return std::move(report_);
  }

 private:
  // One is kept for each index record scanned, decodable or not, so that neighbours in the list
  // are neighbours in the file. TextFile and FollowUp are filled only when Entry is.
  struct Record {
    RecordNumber Number = 0;
    std::optional<IndexEntry> Entry;      // empty when it cannot be decoded
    std::optional<std::string> TextFile;  // the text file the entry names, if it names one
    std::optional<std::string> FollowUp;  // the "*" reference its route names
  };

  void Problem(const std::string& message) { report_.Problems.push_back(message); }
  void Problem(RecordNumber record, const IndexEntry& entry, const std::string& message) {
    Problem("index record " + std::to_string(record) + " (" + Quoted(entry.EntryKey) +
            "): " + message);
  }

  // A record counts only when the file holds it whole: the next record's offset may equal length_,
  // but a file one byte shorter fails the test. length_ must be set first.
  bool InFile(RecordNumber record, int record_length) const {
    return RecordOffset(record + 1, record_length) <= length_;
  }

  // False when the rest of the file cannot be decoded.
  bool CheckHeader() {
    header_ = LoadHeader(files_, path_, issue_.IssueNumber);
    const HeaderStrings& header = header_.Strings;
    issue_.Header = header;
    auto has = [this](HeaderFault fault) { return header_.Faults.contains(fault); };
    // Tested before the faults below, whose messages quote single header strings.
    if (has(HeaderFault::kUnreadable)) {
      Problem("the header text holds fewer than 18 NULs, so the program stops at start-up");
      return false;
    }
    if (has(HeaderFault::kIssueCopyDiffers)) {
      Problem("header 2, the issue " + Quoted(header[HeaderIssueNumber]) +
              ", differs from its check copy, header 17 " + Quoted(header[HeaderIssueCheck]));
    }
    if (has(HeaderFault::kOtherIssue)) {
      Problem("header 2 names issue " + Quoted(header[HeaderIssueNumber]) +
              "; qm170 serves issue " + std::to_string(issue_.IssueNumber));
    }
    // Without a usable bias neither the index nor its references can be decoded, so nothing after
    // the header is checked.
    if (has(HeaderFault::kBiasOutOfRange)) {
      Problem("CharBias " + Quoted(header[HeaderCharBias]) + " lies outside 0 to " +
              std::to_string(MaxCharBias));
      return false;
    }
    if (has(HeaderFault::kBiasNotWhole))
      Problem("CharBias " + Quoted(header[HeaderCharBias]) + " is not whole");
    // Reached with a fractional bias too, which is reported but does not stop the run. ReadIndex
    // hands issue_ to the scan, so the bias has to be in place by now.
    issue_.Bias = header_.Bias;
    return true;
  }

  void ReadIndex() {
    std::optional<ListEnds> ends = BuildersEndsIn(header_);
    // Starts one below the first record, so a file without a whole index record gives an empty
    // range and room for 0 records; with three whole records, last ends at FirstIndexRecord + 2
    // and the room is 3.
    RecordNumber last = FirstIndexRecord - 1;
    while (last < LastIndexRecord && InFile(last + 1, IndexRecordLength)) ++last;
    // Room for every record at once: a vector grown step by step past the allocator's mapping
    // threshold maps and faults in each larger copy anew.
    records_.reserve(static_cast<size_t>(last - FirstIndexRecord) + 1);
    ScanIndex(
        {files_, issue_}, ScanDepth::kRoutes,
        [&](const ScannedRecord& scanned) {
          Record record{scanned.Record, scanned.Entry, {}, {}};
          // The record is kept with an empty Entry: dropping it would make the records on either
          // side look adjacent to CheckOrder, whose messages name the neighbour as number - 1.
          if (!scanned.Entry) {
            Problem("index record " + std::to_string(scanned.Record) + " has no route marker");
            records_.push_back(std::move(record));
            return true;
          }
          dated_issues_.insert(scanned.Entry->EntryIssue);
          const IndexRecordBytes& bytes = scanned.Bytes;
          // Records equal byte for byte to one of the builder's end records are left out of the
          // key set, but stay in records_ and go through the other checks. When the ends are not
          // known, no record counts as padding.
          bool padding =
              ends && (bytes == ends->Start || bytes == ends->End ||
                       bytes == ends->StartContinuation || bytes == ends->EndContinuation);
          if (!padding && !scanned.Continuation) keys_.insert(scanned.Key);
          // The reference takes the three characters after the marker. With 16 characters and
          // positions counted from 1, a marker at 13 leaves 14 to 16, while one at 14 leaves only
          // two and names no file.
          if (scanned.Resolved && scanned.Resolved->Meaning == RouteMeaning::kTextFile &&
              scanned.Entry->MarkerPosition <= IndexTextLength - 3) {
            record.TextFile = std::string(TrimTrailingBlanks(scanned.Resolved->Text));
          }
          if (scanned.Resolved) record.FollowUp = scanned.Resolved->FollowUp;
          records_.push_back(std::move(record));
          return true;
        },
        FirstIndexRecord, last);
    // Adds the current issue, so that its DateCell is checked even when no entry carries that
    // issue.
    dated_issues_.insert(issue_.IssueNumber);
    report_.Records = static_cast<int>(records_.size());
    report_.Keys = static_cast<int>(keys_.size());
    // Copied rather than moved, because CheckFollowUps still looks references up in keys_.
    report_.KeyNames = keys_;
  }

  // The text files that entries of kind "?" name, each once, with the first key naming it.
  void ListTextFiles() {
    std::set<std::string> seen;
    for (const Record& record : records_) {
      if (!record.TextFile) continue;
      if (seen.insert(*record.TextFile).second)
        report_.TextFiles.push_back({record.Entry->EntryKey, *record.TextFile});
    }
  }

  void CheckReferences() {
    // The set holds each issue once, so a missing DateCell gives one message however many entries
    // share the issue.
    for (int issue : dated_issues_) {
      if (!InFile(CallCellBase + issue, CallRecordLength)) {
        Problem("the DateCell of issue " + std::to_string(issue) +
                " lies beyond the end of the file");
      }
    }
    // EncodeBlockRef is given a whole bias, while decoding uses the bias as the header states it.
    // A half goes to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    int bias = static_cast<int>(RoundHalfEven(issue_.Bias));
    for (const Record& record : records_) {
      if (!record.Entry || SourceOf(*record.Entry->EntryKind) == RouteSource::kInline) continue;
      const IndexEntry& entry = *record.Entry;
      if (entry.MarkerPosition > IndexTextLength - 3) {
        Problem(record.Number, entry,
                "the BlockRef is incomplete: the marker stands at position " +
                    std::to_string(entry.MarkerPosition));
        continue;
      }
      int ref = DecodeBlockRef(entry.AfterMarker(), issue_.Bias);
      // The position counts from 1, so used as an index from 0 it points just past the marker: a
      // marker at position 5 gives characters 6 to 8.
      std::string digits = entry.EntryText.substr(static_cast<size_t>(entry.MarkerPosition), 3);
      // A decoded 0 can be a real 0 or a value too large. Only the real one has the same digits as
      // 0 encoded with this bias, so other digits mean the value was too large.
      if (ref == 0 && bias >= 0 && bias <= MaxCharBias && digits != EncodeBlockRef(0, bias)) {
        Problem(record.Number, entry, "the BlockRef exceeds 32767 and reads as 0");
        continue;
      }
      bool block = SourceOf(*entry.EntryKind) == RouteSource::kTextBlock;
      std::string what = (block ? "text block " : "call cell ") + std::to_string(ref);
      // The tests run from the most specific cause to the least, and a record gets at most one of
      // these messages. The last one catches a cell with two uses: reference 40 collides when some
      // entry is dated issue 40, as both lead to CallCellBase + 40.
      if (ref == 0) {
        Problem(record.Number, entry,
                block ? "BlockRef 0 names the last header block" : "BlockRef 0 names no cell");
      } else if (block && ref > MaxTextBlock) {
        Problem(record.Number, entry, what + " runs into the cells; text blocks end at 1626");
      } else if (!InFile(block ? TextBlockBase + ref : CallCellBase + ref,
                         block ? TextRecordLength : CallRecordLength)) {
        Problem(record.Number, entry, what + " lies beyond the end of the file");
      } else if (!block && dated_issues_.contains(ref)) {
        Problem(record.Number, entry,
                what + " is also the DateCell of issue " + std::to_string(ref));
      }
    }
  }

  // Compares each record with the one before it. A record that cannot be decoded takes both pairs
  // it belongs to out of the check.
  void CheckOrder() {
    for (size_t k = 1; k < records_.size(); ++k) {
      const std::optional<IndexEntry>& before = records_[k - 1].Entry;
      const std::optional<IndexEntry>& entry = records_[k].Entry;
      if (!before || !entry) continue;
      RecordNumber number = records_[k].Number;
      const std::string& key = entry->EntryKey;
      // A key sorts before the same key with a colon, so the run "AB", "AB:", "AB:", "AC" passes,
      // while "AB", "AB" is reported as a repeated key.
      if (before->EntryKey > key) {
        Problem(number, *entry,
                "out of order: it sorts before " + Quoted(before->EntryKey) + " on record " +
                    std::to_string(number - 1));
      } else if (before->EntryKey == key && !key.ends_with(':')) {
        Problem(number, *entry,
                "the key stands on record " + std::to_string(number - 1) +
                    " too; its further entries must be continuation entries " + Quoted(key + ":"));
      }
      if (key.ends_with(':')) {
        std::string plain = key.substr(0, key.size() - 1);
        // For "AB:" the record before must hold "AB" or "AB:", so a chain of continuations leads
        // back to its key without a gap.
        if (before->EntryKey != plain && before->EntryKey != key) {
          Problem(number, *entry, "continuation entry does not follow its key " + Quoted(plain));
        }
      }
    }
  }

  // The search that qm170 makes for each key, over the keys the scan decoded, held close
  // together for the probes; a record past those the file holds whole is decoded when a probe
  // first meets it, as the search reads it.
  void CheckSearch() {
    // One slot for every index record, each starting as unread. The vector is not resized
    // afterwards, so the views that key_of returns stay valid during a search.
    std::vector<ProbedKey> probed(IndexRecordCount);
    for (const Record& record : records_) probed[Slot(record.Number)] = ProbedKey(record.Entry);
    auto key_of = [&](RecordNumber probe) -> std::string_view {
      ProbedKey& key = probed[Slot(probe)];
      // The outcome is stored in the slot, failure included, so a record is decoded at most once
      // however many searches probe it.
      if (key.State == ProbedKey::kUnread) key = ProbedKey(DecodeRecordAlone(probe));
      if (key.State == ProbedKey::kUndecodable)
        throw CodecError("an index record that cannot be decoded");
      return key.Key();
    };
    for (const Record& record : records_) {
      // Continuation entries are not searched for; the search is expected to stop on the key's
      // first entry.
      if (!record.Entry || record.Entry->EntryKey.ends_with(':')) continue;
      const std::string& key = record.Entry->EntryKey;
      if (key.empty()) {
        Problem(record.Number, *record.Entry, "the key is empty, and no query reaches it");
        continue;
      }
      IndexSearchEnd end;
      try {
        // A probe that meets an undecodable record throws from key_of. The catch turns that into a
        // problem of this key alone, and the loop goes on with the next.
        end = ProbeIndex(key, key_of);
      } catch (const CodecError&) {
        Problem(record.Number, *record.Entry,
                "the search for the key stops with \"" + std::string(kIllegalFunctionCall) + "\"");
        continue;
      }
      // A key standing on two records is searched for twice with the same result, so at least one
      // of the two is reported as not being where the search stops.
      if (!end.Found) {
        Problem(record.Number, *record.Entry, "the search does not find the key");
      } else if (end.Record != record.Number) {
        Problem(record.Number, *record.Entry,
                "the search stops on record " + std::to_string(end.Record) +
                    ", not on the key's first entry");
      }
    }
  }

  // The key of an index record's entry as a probe compares it, in a few bytes of its own.
  struct ProbedKey {
    // Unread and undecodable are kept apart so that a failed decode is not tried again.
    enum { kUnread, kUndecodable, kDecoded } State = kUnread;
    uint8_t Length = 0;
    std::array<char, IndexTextLength> Text{};

    ProbedKey() = default;
    explicit ProbedKey(const std::optional<IndexEntry>& entry)
        : State(entry ? kDecoded : kUndecodable) {
      if (!entry) return;
      // The key stands before the marker, within the entry's 16 characters.
      Length = static_cast<uint8_t>(entry->EntryKey.copy(Text.data(), Text.size()));
    }
    // The view points into this object and is valid only as long as the object stays in place.
    std::string_view Key() const { return {Text.data(), Length}; }
  };

  // Maps FirstIndexRecord to 0. A lower number would wrap to a huge index, so callers must stay
  // within the index.
  static size_t Slot(RecordNumber record) { return static_cast<size_t>(record - FirstIndexRecord); }

  // An index record as a search reads it, bytes beyond the end of the file read as zero; none
  // when it cannot be decoded.
  std::optional<IndexEntry> DecodeRecordAlone(RecordNumber record) {
    IndexView view(files_, path_);
    try {
      return DecodeIndexRecord(view.Read(record), issue_.Bias);
    } catch (const CodecError&) {
      return std::nullopt;
    }
  }

  // A browse step held on an end record of kind "?" or with an empty key never ends.
  void CheckEnds() {
    for (RecordNumber end : {FirstIndexRecord, LastIndexRecord}) {
      // Looked up by number, because in a short file the last element of records_ is not the last
      // index record.
      auto record = std::find_if(records_.begin(), records_.end(),
                                 [end](const Record& r) { return r.Number == end; });
      if (record == records_.end() || !record->Entry) continue;
      bool text_file = record->Entry->EntryKind == RouteKind::kTextFile;
      if (text_file || record->Entry->EntryKey.empty()) {
        Problem(end, *record->Entry,
                std::string(text_file ? "a text-file entry" : "an empty key") + " on the " +
                    (end == FirstIndexRecord ? "first" : "last") +
                    " index record: a browse step held there never ends");
      }
    }
  }

  // A reference to a key the file lacks is shown by qm170 as a manager's call.
  void CheckFollowUps() {
    for (const Record& record : records_) {
      const std::optional<std::string>& reference = record.FollowUp;
      // Continuation keys and the builder's own ends are not in keys_, so a reference to one of
      // them is reported too.
      if (reference && !keys_.contains(*reference)) {
        Problem(record.Number, *record.Entry,
                "the route names the reference " + Quoted(*reference) +
                    ", which is no key of the file; qm170 shows " + Quoted(reference->substr(1)) +
                    " as a call that manages the station");
      }
    }
  }

  // Held by reference, so the file system must outlive the checker.
  FileSystem& files_;
  std::string path_;
  std::set<std::string> keys_;  // of the list, without the builder's own ends
  int64_t length_ = 0;
  IssueState issue_;
  LoadedHeader header_;
  std::vector<Record> records_;
  std::set<int> dated_issues_;
  CheckReport report_;
};

}  // namespace

CheckReport CheckDataFileAndCount(FileSystem& files, const std::string& path) {
  return Checker(files, path).Check();
}

}  // namespace qm::tool
