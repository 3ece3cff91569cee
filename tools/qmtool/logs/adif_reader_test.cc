#include "logs/adif_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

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

std::vector<Flat> ReadAll(const std::string& text, size_t step, std::string* rest = nullptr,
                          std::vector<AdifRepair>* repairs = nullptr) {
  AdifReader::RepairReport report;
  if (repairs) report = [repairs](const AdifRepair& repair) { repairs->push_back(repair); };
  AdifReader reader(test::SourceOf(text, step), report);
  std::vector<Flat> flat;
  AdifRecord record;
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
  if (rest) *rest = reader.Rest();
  return flat;
}

TEST(AdifReaderTest, RecordsKeepTheirBytesAndFieldPlacesAtAnyReadSize) {
  const std::string log =
      "Log of DL1ABC\r\n<ADIF_VER:5>3.1.4\r\n<USERDEF1:3:N>EPC\r\n<EOH>\r\n"
      "<call:5>K1ABC<Qso_Date:8:d>20260315 <COMMENT:7>a <b> c<eor>\r\n"
      "<CALL:4>Ørn\r\n<EoR>\r\n\r\n";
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
  EXPECT_EQ(seen, (std::vector<std::pair<int, uint64_t>>{{0, 0}, {1, 6}, {2, 21}}));
}

// Each malformation: the error a strict reading stops with (or, where ADIF reads it as it
// stands, the bad record's fields), and what a lenient reading makes of the bad record.
TEST(AdifReaderTest, MalformationsStrictAndLenient) {
  using Fields = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string log;
    const char* error;     // the strict reading's message; "" when it reads the log
    Fields strict_fields;  // then: the bad record's fields as a strict reading takes them
    size_t bad;            // the bad record's index among all records, the header included
    Fields lenient_fields;
    const char* repair_place;  // of the first repair
  };
  const std::vector<Case> cases = {
      {"LengthPastTheEnd",
       "<CALL:1>A<EOR>\n<CALL:1>B<NAME:40>Bob<EOR>\n",
       "record 2, byte 24: the value of NAME runs past the end of the file: its length is 40, "
       "9 bytes are left",
       {},
       1,
       {"CALL:=B@1-10", "NAME:=Bob@10-22"},
       "record 2, byte 24"},
      {"LengthOverrunsTheNextTag",
       "<CALL:1>A<EOR>\n<NAME:20>Bob<CALL:1>B<EOR>\n<CALL:1>C<EOR>",
       "",
       {"NAME:=Bob<CALL:1>B<EOR>\n<C@1-30"},
       1,
       {"NAME:=Bob@1-13", "CALL:=B@13-22"},
       "record 2, byte 15"},
      {"NoEorAtTheEnd",
       "<CALL:1>A<EOR>\n<CALL:1>B\n",
       "record 2, byte 25: the file ends before the record's <EOR>",
       {},
       1,
       {"CALL:=B@1-10"},
       "record 2, byte 25"},
      {"NotATag",
       "<CALL:1>A<EOR>\n<CALL 1>B<CALL:1>B<EOR>\n",
       "record 2, byte 15: \"<CALL 1>\" is not a tag",
       {},
       1,
       {"CALL:=B@10-19"},
       "record 2, byte 15"},
      {"NoClosingBracket",
       "<CALL:1>A<EOR>\n<CALL:1>B <EOR\n",
       "record 2, byte 25: a \"<\" that begins no tag",
       {},
       1,
       {"CALL:=B@1-10"},
       "record 2, byte 25"},
      {"NulByteBetweenFields",
       std::string("<CALL:1>A<EOR>\n<CALL:1>B\0<EOR>\n", 31),
       "record 2, byte 24: a NUL byte",
       {},
       1,
       {"CALL:=B@1-10"},
       "record 2, byte 24"},
      {"NulByteInAValue",
       std::string("<CALL:1>A<EOR>\n<CALL:2>B\0<EOR>\n", 31),
       "record 2, byte 24: a NUL byte",
       {},
       1,
       {std::string("CALL:=B\0@1-11", 13)},
       "record 2, byte 24"},
      {"NonNumericLength",
       "<CALL:1>A<EOR>\n<CALL:x>B<CALL:1>B<EOR>\n",
       "record 2, byte 15: the length of CALL is not a number: \"x\"",
       {},
       1,
       {"CALL:=B@10-19"},
       "record 2, byte 15"},
      {"TypeIndicatorNotALetter",
       "<CALL:1>A<EOR>\n<CALL:1:7>B<CALL:1>B<EOR>\n",
       "record 2, byte 15: the type indicator of CALL is not a letter: \"7\"",
       {},
       1,
       {"CALL:=B@12-21"},
       "record 2, byte 15"},
      {"FieldWithoutLength",
       "<CALL:1>A<EOR>\n<CALL>B<CALL:1>B<EOR>\n",
       "record 2, byte 15: <CALL> has no length",
       {},
       1,
       {"CALL:=B@8-17"},
       "record 2, byte 15"},
      {"FaultInTheHeader",
       "log\n<PROGRAMID:3>AB<EOH>\n",
       "header, byte 25: the file ends before the record's <EOR>",
       {},
       0,
       {"PROGRAMID:=AB@4-19"},
       "header, byte 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t step : {size_t{1}, size_t{1} << 20}) {
      if (*c.error != '\0') {
        try {
          ReadAll(c.log, step);
          ADD_FAILURE() << "read without an error";
        } catch (const AdifError& error) {
          EXPECT_EQ(std::string(error.what()), c.error);
        }
      } else {
        std::vector<Flat> strict = ReadAll(c.log, step);
        ASSERT_GT(strict.size(), c.bad);
        EXPECT_EQ(strict[c.bad].fields, c.strict_fields);
      }
      std::vector<AdifRepair> repairs;
      std::string rest;
      std::vector<Flat> lenient = ReadAll(c.log, step, &rest, &repairs);
      ASSERT_GT(lenient.size(), c.bad);
      EXPECT_EQ(lenient[c.bad].fields, c.lenient_fields);
      ASSERT_FALSE(repairs.empty());
      EXPECT_EQ(AdifPlace(repairs[0].Record, repairs[0].Offset), c.repair_place);
      // Nothing is lost: the records and the rest are the log's bytes.
      std::string joined;
      for (const Flat& record : lenient) joined += record.bytes;
      EXPECT_EQ(joined + rest, c.log);
    }
  }
}

TEST(AdifReaderTest, ARecordLongerThanOneReadIsReadWhole) {
  std::string value(3 << 20, 'x');
  std::string log = "<CALL:1>A<COMMENT:" + std::to_string(value.size()) + ">" + value + "<EOR>";
  std::vector<Flat> records = ReadAll(log, size_t{1} << 16);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].bytes, log);
}

TEST(AdifReaderTest, FieldNamesCompareWithoutLetterCase) {
  AdifReader reader(test::SourceOf("<Qsl_Via:5>W1AAA<call:5>K1ABC<EOR>", 100));
  AdifRecord record;
  ASSERT_TRUE(reader.Next(record));
  ASSERT_NE(record.Find("CALL"), nullptr);
  EXPECT_EQ(record.Find("CALL")->Value, "K1ABC");
  EXPECT_EQ(record.Find("QSL_VIA")->Value, "W1AAA");
  EXPECT_EQ(record.Find("QSO_DATE"), nullptr);
}

}  // namespace
}  // namespace qm::tool
