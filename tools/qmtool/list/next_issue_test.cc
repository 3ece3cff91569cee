#include "list/next_issue.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "datafile/layout.h"
#include "list/generator.h"

namespace qm::tool {
namespace {

const Month kDecember = 2026 * 12 + 11;

// The first fault listed, for a failed expectation to show.
std::string FirstListed(const ListFaults& faults) {
  return faults.Empty() ? "" : faults.Listed()[0].Message;
}

NextIssue Next(const std::string& text, const std::vector<ReportedRoute>& reports,
               Month month = kDecember + 1) {
  RouteList last = ParseRouteList(text, "last.routes");
  EXPECT_TRUE(last.Faults.Empty());
  return MakeNextIssue(text, last, kDecember, month, reports, std::nullopt);
}

// Reports that cannot be applied as they stand, each a fault at its line; the others are.
TEST(NextIssueTest, ReportsThatCannotStandAreFaultsAtTheirLines) {
  const std::string last =
      "date 170 = 15 DEC 26\ndate 161 = 01 FEB 26\nK1ABC via W2XYZ\nK1ABC/P via W3XYZ\n"
      "K2ABC via W2XYZ\nK2ABC issue 161 via W4XYZ\nHELP file HELP.TXT\nKIP file KIP.TXT\n"
      "DOR file DOR.TXT\n";
  struct Case {
    std::string name;
    ReportedRoute report;
    std::string fault;  // empty: applied
  };
  const std::vector<Case> cases = {
      {"a further route where K1ABC/P sorts between",
       {"K1ABC", "N1NEW", kDecember + 1, 4},
       "K1ABC can hold one route only, since K1ABC/P sorts between K1ABC and its further routes"},
      {"a new call between K2ABC and its further routes",
       {"K2ABC/M", "N1NEW", kDecember + 1, 5},
       "K2ABC/M sorts between K2ABC and its further routes"},
      {"an older route of a month that its issue's date does not name",
       {"K2ABC", "N2OLD", kDecember - 9, 6},
       "the month 2026-03 is issue 160 of the next issue, which last.routes dates \"01 FEB 26\""},
      {"a new call of its own", {"K9NEW", "N9MGR", kDecember + 1, 7}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NextIssue next = Next(last, {c.report});
    EXPECT_TRUE(next.Refusal.Empty()) << FirstListed(next.Refusal);
    if (c.fault.empty()) {
      EXPECT_TRUE(next.Faults.Empty());
      EXPECT_EQ(next.New, 1);
      continue;
    }
    ASSERT_EQ(next.Faults.Count(), 1U);
    EXPECT_EQ(next.Faults.Listed()[0].Line, c.report.Line);
    EXPECT_NE(FirstListed(next.Faults).find(c.fault), std::string::npos)
        << FirstListed(next.Faults);
    EXPECT_EQ(next.New + next.Older + next.Repeated, 0);
  }
}

// Two managers reported for the same month stand in the current issue in the order reported,
// the route they replace once behind them.
TEST(NextIssueTest, ManagersOfTheSameMonthStandTogether) {
  NextIssue next =
      Next("date 170 = 15 DEC 26\nDL1AA via DL9OLD\n",
           {{"DL1AA", "DL2BB", kDecember + 1, 1}, {"DL1AA", "DL3CC", kDecember + 1, 2}});
  EXPECT_EQ(next.New, 2);
  EXPECT_NE(next.ListText.find("DL1AA        via DL2BB\nDL1AA        via DL3CC\n"
                               "DL1AA issue 169 via DL9OLD\n"),
            std::string::npos)
      << next.ListText;
  EXPECT_EQ(next.BannerKeysAdded, (std::vector<std::string>{"HELP", "KIP", "DOR"}));
}

// A full list makes room for the month's reports by leaving out the routes of its oldest issues;
// reports that alone do not fit are refused.
TEST(NextIssueTest, AFullListLeavesOutItsOldestRoutesFirst) {
  std::string full = GenerateRouteList(1);
  std::vector<ReportedRoute> reports;
  reports.reserve(5);
  for (int k = 0; k < 5; ++k)
    reports.push_back({"T" + std::to_string(k) + "NEW", "W2XYZ", kDecember + 1, k + 1});
  NextIssue next = Next(full, reports);
  ASSERT_TRUE(next.Refusal.Empty()) << FirstListed(next.Refusal);
  EXPECT_EQ(next.New, 5);
  EXPECT_EQ(next.LeftOutToFit, 5);
  // The generated list's oldest issue, 150, is 149 now, and gave the five routes.
  RouteList before = ParseRouteList(full, "full");
  RouteList after = ParseRouteList(next.ListText, "next");
  auto of_issue = [](const RouteList& list, int issue) {
    return std::count_if(list.Routes.begin(), list.Routes.end(),
                         [&](const ListedRoute& route) { return route.Issue == issue; });
  };
  EXPECT_EQ(of_issue(after, 149), of_issue(before, 150) - 5);
  EXPECT_EQ(of_issue(after, 150), of_issue(before, 151));
  EXPECT_EQ(after.Routes.size(), static_cast<size_t>(IndexRecordCount));

  std::vector<ReportedRoute> too_many;
  too_many.reserve(IndexRecordCount + 1);
  for (int k = 0; k <= IndexRecordCount; ++k) {
    std::string call = "K" + std::to_string(k % 10) + static_cast<char>('A' + k / 1000 % 26) +
                       static_cast<char>('A' + k / 100 % 10) + static_cast<char>('A' + k / 10 % 10);
    too_many.push_back({call, "W2XYZ", kDecember + 1, k + 1});
  }
  NextIssue refused =
      Next("date 170 = 15 DEC 26\ndate 160 = 15 FEB 26\nK1ABC issue 160 via W2XYZ\n", too_many);
  ASSERT_EQ(refused.Refusal.Count(), 1U);
  EXPECT_NE(FirstListed(refused.Refusal).find("a data file holds 20359: leave out"),
            std::string::npos)
      << FirstListed(refused.Refusal);
  EXPECT_EQ(refused.ListText, "");
}

}  // namespace
}  // namespace qm::tool
