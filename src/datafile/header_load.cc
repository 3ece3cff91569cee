/*
 * Loads a data file's header and judges it. LoadHeader reads ten text records, decodes them into
 * strings, then compares the issue and CharBias elements, collecting faults instead of stopping at
 * the first. ServesIssue later decides from those faults whether the file can be used.
 */
#include "datafile/header_load.h"

#include <algorithm>

#include "base/numbers.h"
#include "datafile/codec_error.h"
#include "datafile/record_view.h"

namespace qm {

namespace {

// TextView records 4732 to 4741, the header blocks and text block 1, in one read.
std::array<TextRecordBytes, HeaderBlockCount + 1> ReadHeaderRecords(TextView& view) {
  constexpr int BlockCount = HeaderBlockCount + 1;
  auto bytes = view.ReadConsecutive<BlockCount>(HeaderBlockBase + 1);
  std::array<TextRecordBytes, BlockCount> records;
  for (int k = 0; k < BlockCount; ++k) {
    // Record k starts at byte k * 56 of the joined read, so the tenth starts at 504.
    auto from = bytes.begin() + static_cast<std::ptrdiff_t>(k) * TextRecordLength;
    std::copy(from, from + TextRecordLength, records[static_cast<size_t>(k)].begin());
  }
  return records;
}

}  // namespace

LoadedHeader LoadHeader(FileSystem& files, const std::string& path, int issue) {
  LoadedHeader header;
  {
    TextView view(files, path);
    auto records = ReadHeaderRecords(view);
    try {
      header.Strings = DecodeHeaderBlocks(records);
    } catch (const CodecError&) {
      // Without strings nothing else can be compared, so this fault stands alone and Bias stays 0.
      header.Faults.insert(HeaderFault::kUnreadable);
      return header;
    }
  }
  const HeaderStrings& h = header.Strings;
  if (h[HeaderIssueNumber] != h[HeaderIssueCheck])
    header.Faults.insert(HeaderFault::kIssueCopyDiffers);
  if (h[HeaderIssueNumber] != std::to_string(issue)) header.Faults.insert(HeaderFault::kOtherIssue);
  // The range and fraction checks use the number as written; header.Bias gets the clamped one.
  double bias = NumericValue(h[HeaderCharBias]);
  if (bias < 0 || bias > MaxCharBias) header.Faults.insert(HeaderFault::kBiasOutOfRange);
  if (bias != RoundHalfEven(bias)) header.Faults.insert(HeaderFault::kBiasNotWhole);
  header.Bias = BiasOf(h[HeaderCharBias]);
  return header;
}

bool ServesIssue(const HeaderFaults& faults) {
  return !faults.contains(HeaderFault::kUnreadable) &&
         !faults.contains(HeaderFault::kIssueCopyDiffers) &&
         !faults.contains(HeaderFault::kOtherIssue);
}

CharBias BiasOf(const std::string& text) {
  constexpr double Farthest = 1024;
  double bias = NumericValue(text);
  // The negated comparison also catches a NaN, which would pass a plain "less than" test.
  if (!(bias >= -Farthest)) return -Farthest;
  if (bias > Farthest) return Farthest;
  return static_cast<CharBias>(bias);
}

}  // namespace qm
