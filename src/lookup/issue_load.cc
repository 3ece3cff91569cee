/*
 * Builds data file paths and fills an IssueState from its file; IssueNumber and DataFilePath must
 * be set before LoadIssue, which stores the strings and bias even when it returns faults.
 */
#include "lookup/issue_load.h"

#include "datafile/date_cell.h"

namespace qm {

std::string DataFilePathIn(const std::string& qslmap, int issue_number) {
  return qslmap + "QM" + std::to_string(issue_number) + ".OVL";
}

HeaderFaults LoadIssue(FileSystem& files, IssueState& issue) {
  issue.IssueDate = ReadDateCell(files, issue.DataFilePath, issue.IssueNumber);
  LoadedHeader header = LoadHeader(files, issue.DataFilePath, issue.IssueNumber);
  issue.Header = std::move(header.Strings);
  issue.Bias = header.Bias;
  return header.Faults;
}

}  // namespace qm
