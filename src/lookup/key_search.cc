#include "lookup/key_search.h"

#include "datafile/record_view.h"

namespace qm {

std::vector<std::string> FindKeysStartingWith(const RouteData& data, const std::string& prefix,
                                              size_t limit) {
  IndexView view(data.Files, data.Issue.DataFilePath);
  auto key_of = [&](RecordNumber record) {
    return DecodeIndexRecord(view.Read(record), data.Issue.Bias).EntryKey;
  };
  RecordNumber lower = FirstIndexRecord;
  RecordNumber upper = LastIndexRecord + 1;
  while (lower < upper) {
    RecordNumber middle = lower + (upper - lower) / 2;
    if (key_of(middle) < prefix) {
      lower = middle + 1;
    } else {
      upper = middle;
    }
  }
  std::vector<std::string> keys;
  for (RecordNumber record = lower; record <= LastIndexRecord && keys.size() < limit; ++record) {
    std::string key = key_of(record);
    if (key.compare(0, prefix.size(), prefix) != 0) break;
    if (key.ends_with(':') || (!keys.empty() && keys.back() == key)) continue;
    keys.push_back(std::move(key));
  }
  return keys;
}

}  // namespace qm
