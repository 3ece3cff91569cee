#ifndef QM170_TESTS_RAW_IMAGE_H_
#define QM170_TESTS_RAW_IMAGE_H_

#include <map>
#include <string>
#include <vector>

#include "datafile/header.h"
#include "datafile/six_bit.h"
#include "datafile/text_block.h"
#include "datafile/writer.h"

namespace qm::test {

// A data file laid record by record, bias 32, for fixtures a list builder would refuse
// (unsorted keys, empty keys, odd ends). Header element e reads "He" except the issue (2, 17)
// and the bias (15).
struct RawImage {
  RawImage() {
    for (int e = 1; e <= HeaderStringCount; ++e) header[e] = "H" + std::to_string(e);
    header[2] = header[17] = "170";
    header[15] = "32";
    dates[170] = "01 DEC 26";
  }

  // Index entries from record 18 on: the 16 characters (padded with blanks) and the issue.
  void Entry(std::string text, int issue = 170) {
    text.resize(IndexTextLength, ' ');
    index.emplace_back(text, issue);
  }

  std::vector<uint8_t> Bytes() const {
    DataFileImage image;
    RecordNumber record = FirstIndexRecord;
    for (const auto& [text, issue] : index)
      image.PutIndexRecord(record++, EncodeIndexRecord(text, issue, 32));
    // The rest of the index: a key above every callsign.
    while (record <= LastIndexRecord)
      image.PutIndexRecord(record++, EncodeIndexRecord(filler, 170, 32));
    std::vector<TextRecordBytes> header_blocks = EncodeHeaderBlocks(header);
    for (int k = 0; k < HeaderBlockCount; ++k)
      image.PutTextRecord(HeaderBlockBase + 1 + k, header_blocks[k]);
    for (const auto& [n, text] : blocks)
      image.PutTextRecord(TextBlockBase + n, EncodeTextBlock(text));
    for (const auto& [n, text] : cells) {
      std::string padded = text;
      padded.resize(CallCellLength, ' ');
      image.PutCallRecord(CallCellBase + n, EncodeCallCell(padded, 32));
    }
    for (const auto& [issue, date] : dates) image.PutDateCell(issue, date);
    return image.bytes();
  }

  // Fills the index up to `last_entries` before its end with distinct keys C10000, C10001...
  void FillWithDistinctKeys(size_t last_entries) {
    for (int n = 10000; index.size() + last_entries < static_cast<size_t>(IndexRecordCount); ++n) {
      Entry("C" + std::to_string(n) + "=X");
    }
  }

  HeaderStrings header;
  std::map<int, std::string> dates;
  std::vector<std::pair<std::string, int>> index;
  std::map<int, std::string> cells;   // cell n: up to 12 characters
  std::map<int, std::string> blocks;  // text block n: up to 64 characters
  std::string filler = "ZZZZZZZZZZZZZZ=_";
};

}  // namespace qm::test

#endif  // QM170_TESTS_RAW_IMAGE_H_
