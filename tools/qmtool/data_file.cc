#include "data_file.h"

#include "atomic_file.h"
#include "base/fatal_error.h"
#include "base/numbers.h"
#include "datafile/header.h"

namespace qm::tool {

std::string DataFilePathFor(const std::string& data_option, const std::string& qslmap) {
  if (!data_option.empty()) return data_option;
  return qslmap + "QM" + IssueState().IssueNumber + ".OVL";
}

LoadedDataFile::LoadedDataFile(const std::string& path) {
  files_.Add(path, ReadWholeFile(path));
  issue_.DataFilePath = path;
  try {
    {
      CallView view(files_, path);
      auto cell = view.Read(CallCellBase + std::stoi(issue_.IssueNumber));
      issue_.IssueDate.assign(cell.begin(), cell.end());
    }
    TextView view(files_, path);
    issue_.Header = LoadHeaderStrings(view);
  } catch (const FatalError&) {
    throw std::runtime_error(path + ": not a data file: its header cannot be read");
  }
  const HeaderStrings& h = issue_.Header;
  if (h[2] != h[17] || h[2] != issue_.IssueNumber) {
    throw std::runtime_error(path + ": not a data file of issue " + issue_.IssueNumber +
                             " (qm170 would call it missing or corrupt)");
  }
  issue_.Bias = static_cast<CharBias>(NumericValue(h[15]));
}

}  // namespace qm::tool
