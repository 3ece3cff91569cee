#include "lookup/issue_load.h"

#include "base/numbers.h"
#include "datafile/date_cell.h"
#include "datafile/header_load.h"

namespace qm {

std::string DataFilePathIn(const std::string& qslmap, int issue_number) {
  return qslmap + "QM" + std::to_string(issue_number) + ".OVL";
}

bool LoadIssue(FileSystem& files, IssueState& issue) {
  issue.IssueDate = ReadDateCell(files, issue.DataFilePath, issue.IssueNumber);
  {
    TextView view(files, issue.DataFilePath);
    issue.Header = LoadHeaderStrings(view);
  }
  const HeaderStrings& h = issue.Header;
  std::string issue_number = std::to_string(issue.IssueNumber);
  if (h[2] != h[17] || h[2] != issue_number) return false;
  issue.Bias = BiasOf(h[15]);
  return true;
}

CharBias BiasOf(const std::string& text) {
  constexpr double Farthest = 1024;
  double bias = NumericValue(text);
  if (!(bias >= -Farthest)) return -Farthest;
  if (bias > Farthest) return Farthest;
  return static_cast<CharBias>(bias);
}

}  // namespace qm
