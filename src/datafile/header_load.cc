#include "datafile/header_load.h"

#include <algorithm>

namespace qm {

HeaderStrings LoadHeaderStrings(TextView& view) {
  constexpr int BlockCount = HeaderBlockCount + 1;
  auto bytes = view.ReadConsecutive<BlockCount>(HeaderBlockBase + 1);
  std::array<TextRecordBytes, BlockCount> records;
  for (int k = 0; k < BlockCount; ++k) {
    auto from = bytes.begin() + static_cast<std::ptrdiff_t>(k) * TextRecordLength;
    std::copy(from, from + TextRecordLength, records[static_cast<size_t>(k)].begin());
  }
  return DecodeHeaderBlocks(records);
}

}  // namespace qm
