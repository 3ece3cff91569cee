#include "logs/adif_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "support/test_logs.h"

namespace qm::tool {
namespace {

// Reads the whole log, keeping each record's bytes and fields as strings.
struct Flat {
  bool header = false;
  bool end_missing = false;
  std::string bytes;
  std::vector<std::string> fields;  // "NAME:TYPE=VALUE@BEGIN-END"
};

// Passing `repairs` is what makes the reading lenient; without it a fault throws AdifError out of
// this function, and `rest` is then left as it was. `step` goes to the source as its read size.
std::vector<Flat> ReadAll(const std::string& text, size_t step, std::string* rest = nullptr,
                          std::vector<AdifRepair>* repairs = nullptr,
                          std::vector<AdifNote>* notes = nullptr) {
  // Stays an empty function when no list is given, which the reader takes as a strict reading.
  AdifReader::RepairReport report;
  if (repairs) report = [repairs](const AdifRepair& repair) { repairs->push_back(repair); };
  AdifReader::NoteReport note;
  if (notes) note = [notes](const AdifNote& told) { notes->push_back(told); };
  AdifReader reader(test::SourceOf(text, step), report, note);
  std::vector<Flat> flat;
  AdifRecord record;
  // Where the next record must begin: the sum of the lengths so far. Checking it for each record
  // shows that the records adjoin, with line breaks between them counted to the record that
  // follows.
  uint64_t offset = 0;
  while (reader.Next(record)) {
    EXPECT_EQ(record.Offset, offset);
    offset += record.Bytes.size();
    Flat& f = flat.emplace_back();
    f.header = record.Header;
    f.end_missing = record.EndMissing;
    f.bytes = record.Bytes;
    for (const AdifField& field : record.Fields) {
      f.fields.push_back(std::string(field.Name) + ":" + std::string(field.Type) + "=" +
                         std::string(field.Value) + "@" + std::to_string(field.Begin) + "-" +
                         std::to_string(field.End));
    }
  }
  // Read only after Next() has returned false, since that is when Rest() holds the text after the
  // last record.
  if (rest) *rest = reader.Rest();
  return flat;
}

// Places count from the record's first byte, which may be a line break. In the second record
// "\r\n" takes bytes 0 and 1, so <call:5> begins at 2, its value at 10, and it ends at 15. Names,
// types and end tags keep the letter case of the log.
TEST(AdifReaderTest, RecordsKeepTheirBytesAndFieldPlacesAtAnyReadSize) {
  const std::string log =
      "Log of DL1ABC\r\n<ADIF_VER:5>3.1.4\r\n<USERDEF1:3:N>EPC\r\n<EOH>\r\n"
      "<call:5>K1ABC<Qso_Date:8:d>20260315 <COMMENT:7>a <b> c<eor>\r\n"
      "<CALL:4>Ørn\r\n<EoR>\r\n\r\n";
  // A step of 1 splits every tag and also the two bytes of "Ø"; the largest step hands over the
  // whole log at once.
  for (size_t step : {size_t{1}, size_t{2}, size_t{7}, size_t{1} << 20}) {
    SCOPED_TRACE(step);
    std::string rest;
    std::vector<Flat> records = ReadAll(log, step, &rest);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_TRUE(records[0].header);
    EXPECT_EQ(records[0].bytes, "Log of DL1ABC\r\n<ADIF_VER:5>3.1.4\r\n<USERDEF1:3:N>EPC\r\n<EOH>");
    EXPECT_EQ(records[0].fields,
              (std::vector<std::string>{"ADIF_VER:=3.1.4@15-32", "USERDEF1:N=EPC@34-51"}));
    EXPECT_FALSE(records[1].header);
    EXPECT_EQ(records[1].bytes, "\r\n<call:5>K1ABC<Qso_Date:8:d>20260315 <COMMENT:7>a <b> c<eor>");
    EXPECT_EQ(records[1].fields,
              (std::vector<std::string>{"call:=K1ABC@2-15", "Qso_Date:d=20260315@15-37",
                                        "COMMENT:=a <b> c@38-56"}));
    // A UTF-8 value is as long as its bytes.
    EXPECT_EQ(records[2].fields, (std::vector<std::string>{"CALL:=Ørn@2-14"}));
    EXPECT_EQ(rest, "\r\n\r\n");
  }
}

// Also covers logs without any record: an empty one gives neither a record nor an error, and text
// without tags comes back whole as the rest, not as a header.
TEST(AdifReaderTest, WithoutHeaderTheFirstRecordIsAQso) {
  std::string rest;
  std::vector<Flat> records = ReadAll("<CALL:5>K1ABC<EOR>", 3, &rest);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_FALSE(records[0].header);
  EXPECT_EQ(rest, "");
  EXPECT_TRUE(ReadAll("", 1).empty());
  EXPECT_TRUE(ReadAll("only a header text, no tags\n", 1, &rest).empty());
  EXPECT_EQ(rest, "only a header text, no tags\n");
}

TEST(AdifReaderTest, RecordNumbersAndOffsets) {
  AdifReader reader(test::SourceOf("h<EOH>\n<CALL:1>A<EOR>\n<CALL:1>B<EOR>", 1));
  AdifRecord record;
  std::vector<std::pair<int, uint64_t>> seen;
  while (reader.Next(record)) seen.emplace_back(record.Number, record.Offset);
  // "h<EOH>" is 6 bytes, so the first QSO begins at 6, on its line break; that record is 15 bytes
  // long, which puts the second at 21.
  EXPECT_EQ(seen, (std::vector<std::pair<int, uint64_t>>{{0, 0}, {1, 6}, {2, 21}}));
}

// Each form that real logs hold and ADIF does not: text that is no data specifier, which every
// reading keeps as text and notes once; and what needs a guess, which the default refuses with
// an error a lenient reading would repair, and a lenient reading repairs. Either way nothing
// of the log is lost.
TEST(AdifReaderTest, ReadingOfWhatRealLogsHold) {
  using Fields = std::vector<std::string>;
  // One log with what both readings make of it. A case with an `error` leaves `fields` and `note`
  // empty, because the strict reading gives no records to compare.
  struct Case {
    const char* name;
    std::string log;
    const char* error;  // the default's message; "" when it reads the log
    Fields fields;      // else: the record's fields as the default takes them
    const char* note;   // and the note it makes: "PLACE: KIND"
    // An index from 0, not the number in the messages: without a header, index 1 is "record 2";
    // with one, index and number agree.
    size_t record;      // the record among all records, the header included
    Fields lenient_fields;
    const char* repair;  // the lenient reading's first repair, "PLACE"; "" when none
  };
  const std::string guessed = "record 1";
  // Offsets in messages count from the start of the file, those in fields from the start of the
  // record. In LengthTakesInTheNextRecordsField the NAME tag is at byte 15 of the file but at 1 in
  // its record, which begins at 14. Its 20 bytes run from 24 to 44, over the <EOR> at 36 and into
  // the next CALL tag; the lenient reading cuts the value at byte 27, after "Bob". Logs with a NUL
  // byte give their length, as a plain literal would end at the NUL.
  const std::vector<Case> cases = {
      // Text that is no data specifier.
      {"AddressInTheHeaderText",
       "Exported by a logger <ann@example.net>\r\n<ADIF_VER:5>2.2.7<EOH>\r\n<CALL:1>A<EOR>",
       "",
       {"ADIF_VER:=2.2.7@40-57"},
       "header, byte 21: 3",
       0,
       {"ADIF_VER:=2.2.7@40-57"},
       ""},
      {"TrailerTagAfterTheLastRecord",
       "<CALL:1>A<EOR>\r\n<APP_CONFIRM_EOF>\r\n",
       "",
       {"CALL:=A@0-9"},
       "record 2, byte 16: 3",
       0,
       {"CALL:=A@0-9"},
       ""},
      {"FieldNameWithBlanks",
       "<CALL:1>A<Seq (S):3>001<QSO_DATE:8>20261220<EOR>",
       "",
       {"CALL:=A@0-9", "QSO_DATE:=20261220@23-43"},
       "record 1, byte 9: 2",
       0,
       {"CALL:=A@0-9", "QSO_DATE:=20261220@23-43"},
       ""},
      {"LessThanWithoutATag",
       "<CALL:1>A<EOR>\n3 < 4\n",
       "",
       {"CALL:=A@0-9"},
       "record 2, byte 17: 0",
       0,
       {"CALL:=A@0-9"},
       ""},
      {"NameWithABlankAndNoLength",
       "<CALL:1>A<EOR>\n<CALL 1>B<CALL:1>B<EOR>\n",
       "",
       {"CALL:=B@10-19"},
       "record 2, byte 15: 1",
       1,
       {"CALL:=B@10-19"},
       ""},
      {"LengthNotANumber",
       "<CALL:1>A<EOR>\n<CALL:x>B<CALL:1>B<EOR>\n",
       "",
       {"CALL:=B@10-19"},
       "record 2, byte 15: 4",
       1,
       {"CALL:=B@10-19"},
       ""},
      {"TypeIndicatorNotALetter",
       "<CALL:1:7>B<CALL:1>B<EOR>",
       "",
       {"CALL:=B@11-20"},
       "record 1, byte 0: 5",
       0,
       {"CALL:=B@11-20"},
       ""},
      // What needs a guess.
      {"LengthPastTheEnd",
       "<CALL:1>A<EOR>\n<CALL:1>B<NAME:40>Bob<EOR>\n",
       "record 2, byte 24: the value of NAME runs past the end of the file: its length is 40, "
       "9 bytes are left",
       {},
       "",
       1,
       {"CALL:=B@1-10", "NAME:=Bob@10-22"},
       "record 2, byte 24"},
      {"SecondHeader",
       "log 1<EOH>\n<CALL:1>A<EOR>\nlog 2 <PROGRAMID:3>XYZ<EOH>\n<CALL:1>B<EOR>",
       "record 2, byte 48: a second header: an <EOH> after the first header or a record",
       {},
       "",
       2,
       {"PROGRAMID:=XYZ@7-23"},
       "record 2, byte 48"},
      {"LengthTakesInTheRecordsEnd",
       "<NAME:10>Jim<eor>\n<call:5>5C5CW<eor>",
       "record 1, byte 0: the value of NAME takes in the record's end: its length is 10, and a "
       "field follows the <EOR> at byte 12 within it",
       {},
       "",
       0,
       {"NAME:=Jim@0-12"},
       "record 1, byte 0"},
      {"LengthTakesInTheNextRecordsField",
       "<CALL:1>A<EOR>\n<NAME:20>Bob<CALL:1>B<EOR>\n<CALL:1>C<EOR>",
       "record 2, byte 15: the value of NAME takes in the record's end: its length is 20, and a "
       "field follows the <EOR> at byte 36 within it",
       {},
       "",
       1,
       {"NAME:=Bob@1-13", "CALL:=B@13-22"},
       "record 2, byte 15"},
      {"NoEorAtTheEnd",
       "<CALL:1>A<EOR>\n<CALL:1>B\n",
       "record 2, byte 25: the file ends before the record's <EOR>",
       {},
       "",
       1,
       {"CALL:=B@1-10"},
       "record 2, byte 25"},
      {"NulByteBetweenFields",
       std::string("<CALL:1>A<EOR>\n<CALL:1>B\0<EOR>\n", 31),
       "record 2, byte 24: a NUL byte",
       {},
       "",
       1,
       {"CALL:=B@1-10"},
       "record 2, byte 24"},
      {"NulByteInAValue",
       std::string("<CALL:1>A<EOR>\n<CALL:2>B\0<EOR>\n", 31),
       "record 2, byte 24: a NUL byte",
       {},
       "",
       1,
       {std::string("CALL:=B\0@1-11", 13)},
       "record 2, byte 24"},
      {"FaultInTheHeader",
       "log\n<PROGRAMID:3>AB<EOH>\n",
       "header, byte 25: the file ends before the record's <EOR>",
       {},
       "",
       0,
       {"PROGRAMID:=AB@4-19"},
       "header, byte 4"},
      // What ADIF reads as it stands: a value may hold "<" and ">", an <EOR> with no field
      // after it, a tag: only a lenient reading cuts it there.
      {"ValueHoldsATag",
       "<NAME:12>Bob<CALL:1>B<EOR>",
       "",
       {"NAME:=Bob<CALL:1>B@0-21"},
       "",
       0,
       {"NAME:=Bob@0-12", "CALL:=B@12-21"},
       "record 1, byte 0"},
      {"ValueHoldsAnEorWithTextAfterIt",
       "<COMMENT:15>see <eor> below<CALL:1>B<EOR>",
       "",
       {"COMMENT:=see <eor> below@0-27", "CALL:=B@27-36"},
       "",
       0,
       {"COMMENT:=see @0-16"},
       "record 1, byte 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t step : {size_t{1}, size_t{1} << 20}) {
      SCOPED_TRACE(step);
      std::vector<AdifNote> notes;
      std::vector<AdifRepair> no_repairs;
      std::string rest;
      // A log that the strict reading refuses must say that a lenient one would take it, which the
      // second half of the loop then proves by reading it.
      if (*c.error != '\0') {
        try {
          ReadAll(c.log, step);
          ADD_FAILURE() << "read without an error";
        } catch (const AdifError& error) {
          EXPECT_EQ(std::string(error.what()), c.error);
          EXPECT_TRUE(error.lenient_repairs());
        }
      } else {
        std::vector<Flat> read = ReadAll(c.log, step, &rest, nullptr, &notes);
        // Stops the test before the index below could go past the records read.
        ASSERT_GT(read.size(), c.record);
        EXPECT_EQ(read[c.record].fields, c.fields);
        std::string joined;
        for (const Flat& record : read) joined += record.bytes;
        // Text that is no data specifier must survive too, whether it lies within a record or
        // after the last one.
        EXPECT_EQ(joined + rest, c.log);
        std::vector<std::string> told;
        told.reserve(notes.size());
        for (const AdifNote& note : notes) {
          told.push_back(AdifPlace(note.Record, note.Offset) + ": " +
                         std::to_string(static_cast<int>(note.Kind)));
        }
        // Compares the whole list, so a second note fails the case as much as a missing one.
        EXPECT_EQ(told, *c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{});
      }
      std::vector<AdifRepair> repairs;
      std::vector<AdifNote> lenient_notes;
      std::vector<Flat> lenient = ReadAll(c.log, step, &rest, &repairs, &lenient_notes);
      ASSERT_GT(lenient.size(), c.record);
      EXPECT_EQ(lenient[c.record].fields, c.lenient_fields);
      // The two readings must note equally often. For a log that the strict reading refuses,
      // `notes` is still empty here, so the lenient reading may make no note of it.
      EXPECT_EQ(lenient_notes.size(), notes.size());
      if (*c.repair == '\0') {
        EXPECT_TRUE(repairs.empty());
      } else {
        ASSERT_FALSE(repairs.empty());
        // Only the first repair is compared; a log may need more. The place can differ from the
        // strict error's: in FaultInTheHeader the strict reading takes the "<" of <EOH> into the
        // value and fails at the file's end, byte 25, while the repair is told at the field, byte
        // 4.
        EXPECT_EQ(AdifPlace(repairs[0].Record, repairs[0].Offset), c.repair);
      }
      // A cut length changes only where a field ends. The bytes past the cut stay in the record or
      // go to the next one, so the log still adds up.
      std::string joined;
      for (const Flat& record : lenient) joined += record.bytes;
      EXPECT_EQ(joined + rest, c.log);
    }
  }
}

// Each kind of text that is no data specifier is noted once, at its first place.
TEST(AdifReaderTest, EachKindOfTextIsNotedOnce) {
  // Six pieces of text give three notes: <c d> and <e f> are of the same kind as <a b>, and <y@z>
  // of the same kind as <APP_X_EOF>. A new record does not start the count afresh, and text after
  // the last record is noted as well.
  std::vector<AdifNote> notes;
  ReadAll("<a b> <CALL:1>A<c d><EOR><x:y>\n<e f><CALL:1>B<EOR><APP_X_EOF><y@z>", 3, nullptr,
          nullptr, &notes);
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].What, "\"<a b>\" is no data specifier");
  EXPECT_EQ(AdifPlace(notes[0].Record, notes[0].Offset), "record 1, byte 0");
  EXPECT_EQ(notes[1].What, "the length of x is not a number: \"y\"");
  EXPECT_EQ(AdifPlace(notes[1].Record, notes[1].Offset), "record 2, byte 25");
  EXPECT_EQ(notes[2].What, "\"<APP_X_EOF>\" is no data specifier: it has no length");
}

// Repairs are told once per kind and record, at the first place, with their number.
TEST(AdifReaderTest, RepairsAreToldOncePerKindAndRecordWithTheirNumber) {
  std::vector<AdifRepair> repairs;
  ReadAll(std::string("<CALL:9>A<NAME:1>B<EOR>\0\0\0<CALL:5>\0B\0<EOR>\n<CALL:1>C<EOR>", 50), 4,
          nullptr, &repairs);
  std::vector<std::string> told;
  told.reserve(repairs.size());
  for (const AdifRepair& repair : repairs) {
    told.push_back(AdifPlace(repair.Record, repair.Offset) + " " +
                   std::to_string(static_cast<int>(repair.Kind)) + " x" +
                   std::to_string(repair.Count));
  }
  // In record 2 the NUL bytes are at 23 to 25, before the tag, and at 34 and 36, in the value:
  // five in all, told once at byte 23. The cut at byte 26 still comes first in the list, so the
  // list is not sorted by offset.
  EXPECT_EQ(told, (std::vector<std::string>{"record 1, byte 0 0 x1", "record 2, byte 26 0 x1",
                                            "record 2, byte 23 3 x5"}));
}

// A log never sizes memory by what it declares, and no reading goes past the bounds of a value
// or a record. The big logs are made as they are read, never held whole.
TEST(AdifReaderTest, BoundsHoldForEveryReading) {
  // `head`, then `size` bytes of `fill`, then `tail`, handed out as a file would be.
  auto generated = [](std::string head, size_t size, char fill, std::string tail) {
    // `at` lives in the lambda and moves on with each call, hence `mutable`. Once everything is
    // handed out, `total - at` is 0 and so is the result, which tells the reader that the log has
    // ended.
    return [head = std::move(head), size, fill, tail = std::move(tail), at = size_t{0}](
               char* buffer, size_t wanted) mutable {
      size_t total = head.size() + size + tail.size();
      size_t n = std::min(wanted, total - at);
      for (size_t i = 0; i < n; ++i, ++at) {
        buffer[i] = at < head.size()          ? head[at]
                    : at < head.size() + size ? fill
                                              : tail[at - head.size() - size];
      }
      return n;
    };
  };
  struct Case {
    const char* name;
    // Makes a new source for each reading, as a used one stands at its end.
    std::function<AdifReader::Source()> log;
    const char* error;  // both readings' message
    bool lenient_repairs;
    // Where a lenient reading differs: its message, "" when it reads the log; else nullptr.
    const char* lenient_error;
  };
  // The fill decides what can be repaired. With 2 MiB of "x" after the tag, no tag lies within the
  // longest value allowed, so the length cannot be cut; with an <EOR> right after "K1ABC" it can.
  // The 6 MiB of blanks pass because text between fields is no value and only the record's bound
  // applies to it.
  const std::vector<Case> cases = {
      {"DeclaredLengthOfABillion",
       [&] { return generated("<CALL:1>A<EOR>\n<CALL:999999999>", 2 << 20, 'x', "<EOR>"); },
       "record 2, byte 15: the value of CALL is 999999999 bytes long, more than the 1048576 a "
       "value may have",
       false, nullptr},
      {"DeclaredLengthOfABillionBeforeATag",
       [&] { return generated("<CALL:999999999>K1ABC<EOR>", 2 << 20, 'x', ""); },
       "record 1, byte 0: the value of CALL is 999999999 bytes long, more than the 1048576 a "
       "value may have",
       true, ""},
      {"ValueOverOneMebibyte", [&] { return generated("<NOTES:2000000>", 2000000, 'x', "<EOR>"); },
       "record 1, byte 0: the value of NOTES is 2000000 bytes long, more than the 1048576 a "
       "value may have",
       false, nullptr},
      {"RecordOf300Megabytes",
       [&] { return generated("<CALL:1>A<EOR><CALL:1>B", 300 << 20, 'x', "<EOR>"); },
       "record 2, byte 14: the record is longer than 16777216 bytes, the most a record may be",
       false, nullptr},
      {"LongTextBetweenFields", [&] { return generated("<CALL:1>A", 6 << 20, ' ', "<EOR>"); }, "",
       false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool lenient : {false, true}) {
      SCOPED_TRACE(lenient);
      size_t repairs = 0;
      AdifReader reader(c.log(), lenient ? AdifReader::RepairReport([&](const AdifRepair& repair) {
                          repairs += repair.Count;
                        })
                                         : nullptr);
      AdifRecord record;
      try {
        while (reader.Next(record)) {
        }
        // Reaching this line means that the log was read, which is right only if the expected
        // message is empty.
        EXPECT_EQ(*(lenient && c.lenient_error ? c.lenient_error : c.error), '\0')
            << "read without an error";
      } catch (const AdifError& error) {
        const char* expected = lenient && c.lenient_error ? c.lenient_error : c.error;
        EXPECT_EQ(std::string(error.what()), expected);
        // An error from a lenient reading is by nature one that it could not repair, so the flag
        // must be false there whatever the case says.
        EXPECT_EQ(error.lenient_repairs(), !lenient && c.lenient_repairs);
      }
    }
  }
}

TEST(AdifReaderTest, ARecordOfTooManyFieldsIsRefused) {
  std::string log = "<CALL:1>A";
  // With CALL in front this makes 65537 fields, one more than allowed. The last "<X:0>" is the one
  // refused, and at 5 bytes long it begins at log.size() - 5.
  for (size_t i = 0; i < kMostAdifFields; ++i) log += "<X:0>";
  for (bool lenient : {false, true}) {
    AdifReader reader(test::SourceOf(log + "<EOR>"),
                      lenient ? AdifReader::RepairReport([](const AdifRepair&) {}) : nullptr);
    AdifRecord record;
    try {
      reader.Next(record);
      ADD_FAILURE() << "read without an error";
    } catch (const AdifError& error) {
      EXPECT_EQ(std::string(error.what()),
                "record 1, byte " + std::to_string(log.size() - 5) +
                    ": the record has more than 65536 fields, the most a record may have");
      EXPECT_FALSE(error.lenient_repairs());
    }
  }
}

// Both values are exactly as long as a value may be, so the bound itself is still allowed. The
// record is over 2 MiB and arrives in pieces of 64 KiB, so it has to be put together from many
// reads.
TEST(AdifReaderTest, ARecordLongerThanOneReadIsReadWhole) {
  std::string value(kLongestAdifValue, 'x');
  std::string log = "<CALL:1>A<COMMENT:" + std::to_string(value.size()) + ">" + value +
                    "<NOTES:" + std::to_string(value.size()) + ">" + value + "<EOR>";
  std::vector<Flat> records = ReadAll(log, size_t{1} << 16);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].bytes, log);
}

// Everything a reading gives, as text: each record with its fields, the repairs, the notes and
// the error that ended it.
std::string ReadingOf(const std::string& log, size_t step, bool lenient) {
  std::string told;
  auto repairs = [&told](const AdifRepair& repair) {
    told += "repair " + std::to_string(repair.Record) + "@" + std::to_string(repair.Offset) + " " +
            repair.What + " x" + std::to_string(repair.Count) + "\n";
  };
  auto notes = [&told](const AdifNote& note) {
    told += "note " + std::to_string(note.Record) + "@" + std::to_string(note.Offset) + " " +
            note.What + "\n";
  };
  AdifReader reader(test::SourceOf(log, step),
                    lenient ? AdifReader::RepairReport(repairs) : nullptr, notes);
  AdifRecord record;
  try {
    while (reader.Next(record)) {
      told += "record " + std::to_string(record.Number) + "@" + std::to_string(record.Offset) +
              (record.Header ? " header" : "") + (record.EndMissing ? " no end" : "") + " end " +
              std::to_string(record.EndTag) + " [" + std::string(record.Bytes) + "]\n";
      for (const AdifField& field : record.Fields) {
        told += "  " + std::string(field.Name) + ":" + std::string(field.Type) + "=" +
                std::string(field.Value) + "@" + std::to_string(field.Begin) + "-" +
                std::to_string(field.End) + (field.Repaired ? " repaired" : "") + "\n";
      }
    }
    told += "rest [" + std::string(reader.Rest()) + "]\n";
  } catch (const AdifError& error) {
    told += "error " + std::string(error.what()) + (error.lenient_repairs() ? " repairable" : "");
  }
  return told;
}

// A reading of the whole log at once takes the common tags by the short way, one of a byte at a
// time mostly by the long one: both read every log alike, whatever its tags.
TEST(AdifReaderTest, TheShortWayReadsAsTheLongOne) {
  // Past the bytes that the long way looks at for a tag, so that the short way takes the tags
  // before them.
  const std::string tail = std::string(300, ' ') + "<EOR>";
  const std::string kLongName = "APP_SOMELOGGER_A_LONG_FIELD_NAME";
  const std::vector<std::string> logs = {
      "<CALL:5>K1ABC<QSO_DATE:8:D>20260315<eor>" + tail,
      "head<ADIF_VER:5>3.1.4<eoh>\n<call:5>k1abc <" + kLongName + ":2>ab<EoR>" + tail,
      "<COMMENT:9>a <b> <c><CALL:3>W1A<EOR><NOTES:12>x<EOR><A:1>b" + tail,
      "<CALL:5>K1<EOR>" + tail,                       // a length taking in the record's end
      "<CALL:99>K1ABC<EOR>" + tail,                   // past the end of the file
      "<CALL:1234567890>K<EOR>" + tail,               // more digits than a length has
      "<CALL:5:DD>K1ABC<CALL:5:1>K1ABC<EOR>" + tail,  // no type indicator
      "<CALL:>K<CALL>K<CALL:5x>K1ABC<C\x80LL:1>K<C,LL:1>K<EOR>" + tail,
      "<EOH><CALL:1>K<EOR><EOH>" + tail,            // a second header
      std::string("<CALL:3>A\0B<EOR>", 16) + tail,  // a NUL byte
      "<CALL:1>K<QSL_VIA:" + std::to_string(kLongestAdifValue + 1) + ">W1AW<EOR>" + tail,
      "<" + std::string(300, 'N') + ":1>K<EOR>" + tail,
      "<CALL:5>K1ABC" + tail.substr(0, 280),  // no end
      std::string(250, '<') + "<CALL:1>K<EOR>" + tail,
  };
  std::vector<std::string> longer = logs;
  // Lengths of one to nine digits, names about as long as the short way looks at for a tag, and
  // lengths with bytes near the digits in them, each tag at another place in a block.
  std::string digits_and_names;
  for (size_t count = 1; count <= 9; ++count) {
    digits_and_names += "<D" + std::to_string(count) + ":" + std::string(count - 1, '0') + "3>abc";
    digits_and_names += "<" + std::string(26 + count, 'N') + ":" + std::to_string(count) + ">" +
                        std::string(count, 'v') + "\n";
  }
  longer.push_back(digits_and_names + "<EOR>" + tail);
  // Tags that the short way must leave to the long one, each before text that a length read
  // wrongly would take as its value.
  for (std::string tag : {"A:1=2", "A:3?", "A:3/", "A:/3", "A:3;", "A:3:{", "A{:3", "A}:3", "A,:3",
                          "A:0000000003", "A:3:d"})
    longer.push_back("<CALL:1>K<" + tag + ">" + tail + "<EOR>" + tail);
  // A value longer than any may be, read in full with the long one before it.
  const size_t kLong = kLongestAdifValue - 1000;
  longer.push_back("<A:" + std::to_string(kLong) + ">" + std::string(kLong, 'a') +
                   "<EOR><B:" + std::to_string(kLongestAdifValue + 1) + ">" +
                   std::string(kLongestAdifValue + 1, 'b') + "<EOR>" + tail);
  // Records that lie across the reads of the whole-log reading, whose fields move with them.
  std::string many;
  for (size_t i = 0; many.size() < (size_t{3} << 20); ++i)
    many += "<CALL:" + std::to_string(5 + i % 7) + ">" + std::string(5 + i % 7, 'K') +
            "<COMMENT:" + std::to_string(i % 500) + ">" + std::string(i % 500, 'c') + " <EOR>\n";
  longer.push_back(many);
  for (const std::string& log : longer) {
    SCOPED_TRACE(log.substr(0, 60));
    for (bool lenient : {false, true}) {
      std::string whole = ReadingOf(log, std::numeric_limits<size_t>::max(), lenient);
      EXPECT_EQ(whole, ReadingOf(log, log.size() > 100000 ? 4093 : 1, lenient));
      EXPECT_EQ(whole, ReadingOf(log, 300, lenient));
    }
  }
}

TEST(AdifReaderTest, FieldNamesCompareWithoutLetterCase) {
  AdifReader reader(test::SourceOf("<Qsl_Via:5>W1AAA<call:5>K1ABC<EOR>", 100));
  AdifRecord record;
  ASSERT_TRUE(reader.Next(record));
  // Ends the test if the field is missing, since the next line follows the pointer.
  ASSERT_NE(record.Find("CALL"), nullptr);
  EXPECT_EQ(record.Find("CALL")->Value, "K1ABC");
  EXPECT_EQ(record.Find("QSL_VIA")->Value, "W1AAA");
  // A field that the record lacks gives nullptr, not an empty field.
  EXPECT_EQ(record.Find("QSO_DATE"), nullptr);
}

}  // namespace
}  // namespace qm::tool
