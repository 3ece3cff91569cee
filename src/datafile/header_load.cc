#include "datafile/header_load.h"

#include <algorithm>

namespace qm {

HeaderStrings LoadHeaderStrings(TextView& view) {
  std::array<TextRecordBytes, HeaderBlockCount + 1> records;
  for (int k = 1; k <= HeaderBlockCount + 1; ++k) {
    auto bytes = view.Read(HeaderBlockBase + k);
    std::copy(bytes.begin(), bytes.end(), records[k - 1].begin());
  }
  return DecodeHeaderBlocks(records);
}

}  // namespace qm
