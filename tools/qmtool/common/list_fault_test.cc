#include "common/list_fault.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace qm::tool {
namespace {

std::string Report(const ListError& error) {
  std::ostringstream out;
  ReportListError(error, out);
  return out.str();
}

std::vector<int> ListedLines(const ListFaults& faults) {
  std::vector<int> lines;
  for (const ListFault& fault : faults.Listed()) lines.push_back(fault.Line);
  return lines;
}

std::vector<int> Range(int first, int last) {
  std::vector<int> lines;
  for (int line = first; line <= last; ++line) lines.push_back(line);
  return lines;
}

// Whatever the order the faults are found in, the first hundred by line are the ones kept,
// faults on one line in the order found, and every fault is counted.
TEST(ListFaultsTest, KeepsTheFirstHundredByLineAndCountsAll) {
  struct Case {
    const char* name;
    std::vector<int> found;  // the lines of the faults, in the order found
    std::vector<int> listed;
  };
  std::vector<int> descending;
  for (int line = 1000; line >= 1; --line) descending.push_back(line);
  // Repeats are found after the lines they repeat, some of them far down the list.
  std::vector<int> repeats = Range(500, 700);
  for (int line = 1; line <= 40; ++line) repeats.push_back(line);
  std::vector<int> expected_repeats = Range(1, 40);
  for (int line = 500; line < 560; ++line) expected_repeats.push_back(line);
  const std::vector<Case> cases = {
      {"in line order", Range(1, 150), Range(1, 100)},
      {"in reverse", descending, Range(1, 100)},
      {"repeats found late", repeats, expected_repeats},
      {"a hundred", Range(1, 100), Range(1, 100)},
      {"one", {7}, {7}},
  };
  for (const Case& c : cases) {
    ListFaults faults;
    for (int line : c.found) faults.Add(line, "at " + std::to_string(line));
    EXPECT_EQ(faults.Count(), c.found.size()) << c.name;
    EXPECT_EQ(ListedLines(faults), c.listed) << c.name;
    for (const ListFault& fault : faults.Listed())
      EXPECT_EQ(fault.Message, "at " + std::to_string(fault.Line)) << c.name;
  }
}

TEST(ListFaultsTest, FaultsOnOneLineKeepTheOrderFoundThroughMerges) {
  ListFaults first;
  for (int k = 0; k < 300; ++k) first.Add(k < 150 ? 5 : 0, "first " + std::to_string(k));
  ListFaults second;
  second.Add(5, "second");
  second.Add(0, "second whole");
  first.Add(second);
  EXPECT_EQ(first.Count(), 302U);
  std::vector<ListFault> listed = first.Listed();
  ASSERT_EQ(listed.size(), 100U);
  EXPECT_EQ(listed.front().Message, "first 150");
  EXPECT_EQ(listed.back().Message, "first 249");

  ListFaults merged;
  merged.Add(9, "own");
  merged.Add(first);
  EXPECT_EQ(merged.Count(), 303U);
  EXPECT_EQ(merged.Listed().front().Message, "first 150");
  EXPECT_EQ(merged.Listed().back().Message, "first 249");
  EXPECT_EQ(merged.Prefixed("p: ").Listed().front().Message, "p: first 150");
  EXPECT_EQ(merged.Prefixed("p: ").Count(), 303U);
}

// The report: the faults listed, the rest counted, and the count as the command closes it;
// up to a hundred faults it reads as it always has.
TEST(ListFaultsTest, TheReportClosesAsTheCommandSays) {
  ListFaults two;
  two.Add(2, "second");
  two.Add(1, "first \x1b");
  ListFaults many;
  for (int line = 101; line >= 1; --line) many.Add(line, "bad");
  std::string hundred;
  for (int line = 1; line <= 100; ++line) hundred += "l:" + std::to_string(line) + ": bad\n";
  struct Case {
    ListError error;
    std::string report;
  };
  const std::vector<Case> cases = {
      {ListError("l", two).NothingWritten(),
       "l:1: first \\x1b\nl:2: second\nl: 2 errors, nothing written\n"},
      {ListError("l", two).NothingWritten("; --skip-bad writes the other lines"),
       "l:1: first \\x1b\nl:2: second\nl: 2 errors, nothing written; --skip-bad writes the "
       "other lines\n"},
      {ListError("l", two).ClosedBy("qmtool", " in a route list; nothing compared"),
       "l:1: first \\x1b\nl:2: second\nqmtool: 2 errors in a route list; nothing compared\n"},
      {ListError("d.OVL", 0, "no data file"), "d.OVL: no data file\n1 error\n"},
      {ListError("l", many).NothingWritten(),
       hundred + "l: 1 more error, not listed\nl: 101 errors, nothing written\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Report(c.error), c.report);
  EXPECT_EQ(std::string(ListError("l", two).what()), "l:1: first \\x1b\nl:2: second");
}

}  // namespace
}  // namespace qm::tool
