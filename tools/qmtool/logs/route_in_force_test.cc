#include "logs/route_in_force.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "support/test_logs.h"

namespace qm::tool {
namespace {

TEST(RouteInForceTest, AdifDates) {
  const std::vector<std::pair<const char*, std::optional<Day>>> cases = {
      {"20260315", 20260315},       {"19991231", 19991231},     {"20240229", 20240229},
      {"20230229", std::nullopt},   {"20261301", std::nullopt}, {"2026031", std::nullopt},
      {"2026-03-15", std::nullopt}, {"", std::nullopt},         {"2026031x", std::nullopt},
  };
  for (const auto& [text, day] : cases) EXPECT_EQ(ParseAdifDate(text), day) << text;
}

TEST(RouteInForceTest, TheDestinationAQslViaNames) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"N7RO", "N7RO"},
      {" n7ro\t", "N7RO"},
      {"VP2E/K1ABC", "VP2E/K1ABC"},
      {"N7RO.", "N7RO"},
      {"QSL VIA N7RO", "N7RO"},
      {"via n7ro", "N7RO"},
      {"Qsl via: N7RO, thanks", "N7RO"},
      {"DIRECT VIA RW6HS", "RW6HS"},
      {"via N7RO or direct", "N7RO"},
      {"QSL\r\nVIA\r\nN7RO", "N7RO"},
      {"", ""},
      {"LOTW", ""},
      {"QSL VIA LOTW", ""},
      {"SEE INFO BELOW", ""},
      {"DIRECT ONLY", ""},
      {"YU 3 AA", ""},
      {"N7RO via bureau", ""},
      {"via N7RO or K1ABC", ""},
      {"via", ""},
      {"PO Box 12, Sampletown 4711", ""},
      {"via PO Box 12, Sampletown 4711", ""},
      {"N7RO K1ABC", ""},
  };
  for (const auto& [text, destination] : cases) EXPECT_EQ(DestinationIn(text), destination) << text;
}

// K1ABC is listed in issues 150 (15 APR 25), 160 (15 FEB 26) and 170 (15 DEC 26).
TEST(RouteInForceTest, TheIssueInForceAtTheEdges) {
  test::RouteDataInMemory data;
  RouteData route_data = data.Data();
  RouteBook book(route_data);
  const CallRoutes* k1abc = book.Find("k1abc").Routes;
  ASSERT_NE(k1abc, nullptr);
  struct Case {
    std::optional<Day> qso;
    bool current;
    int issue;
  };
  const std::vector<Case> cases = {
      {20261215, false, 170},      // on the newest issue's date
      {20261214, false, 160},      // the day before it
      {20260215, false, 160},      // on an issue's date
      {20260214, false, 150},      // the day before
      {20250415, false, 150},      // on the oldest issue's date
      {20200101, false, 150},      // before every issue: the oldest
      {20300101, false, 170},      // after the newest
      {std::nullopt, false, 170},  // no date: the newest
      {20200101, true, 170},       // --current whatever the date
  };
  for (const Case& c : cases) {
    const IssueRoutes* issue = k1abc->InForce(c.qso, c.current);
    ASSERT_NE(issue, nullptr);
    EXPECT_EQ(issue->Issue, c.issue) << c.qso.value_or(0) << (c.current ? " current" : "");
  }
  // A call listed only in an older issue has no route in the current one.
  const CallRoutes* old = book.Find("OLD1AB").Routes;
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->InForce(20261220, false)->Issue, 160);
  EXPECT_EQ(old->InForce(20261220, true), nullptr);
}

TEST(RouteInForceTest, WhatEachKindOfRouteSays) {
  test::RouteDataInMemory data;
  RouteData route_data = data.Data();
  RouteBook book(route_data);
  struct Case {
    const char* call;  // as the log writes it
    const char* via;   // for QSL_VIA
    const char* text;
    const char* not_via;
    const char* address;
    const char* base_call;
  };
  const std::vector<Case> cases = {
      {"K1ABC", "W2XYZ", "W2XYZ", "", "", ""},
      {"9M2TZ", "DL2BRV", "DL2BRV or direct", "", "Postfach 12, Musterdorf", ""},
      {"C6AXX", "N4DXM", "N4DXM", "K2FAKE", "Box 44, Sample Falls", ""},
      {"5R8ZZ", "", "DIRECT ONLY", "F6BAD", "", ""},
      {"JY9ZZ", "", "Home Call", "", "", ""},
      {"W2XYZ/P", "W2XYZ", "Home Call", "", "", ""},
      {"VP2E/JY9ZZ", "JY9ZZ", "Home Call", "", "", "JY9ZZ"},
      {"JY9ZZ/QRP", "JY9ZZ", "Home Call", "", "", "JY9ZZ"},
      // The home call decides before a later manager of the same issue.
      {"3D2HC", "", "Home Call; W9MGR", "", "", ""},
      {"3D2HC/P", "3D2HC", "Home Call; W9MGR", "", "", "3D2HC"},
      {"K1ABC/P", "W2XYZ", "W2XYZ", "", "", "K1ABC"},
      {" 3d2/k1abc ", "W2XYZ", "W2XYZ", "", "", "K1ABC"},
      {"T0PIR", "", "a Pirate named Zorb.  Sorry about that!", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    RouteBook::Found found = book.Find(c.call);
    ASSERT_NE(found.Routes, nullptr);
    const IssueRoutes* issue = found.Routes->InForce(20261220, false);
    ASSERT_NE(issue, nullptr);
    std::string call = c.call;
    EXPECT_EQ(ViaCallFor(*issue, UpperCase(TrimTrailingBlanks(TrimLeadingBlanks(call)))), c.via);
    EXPECT_EQ(issue->Text, c.text);
    EXPECT_EQ(issue->NotVia, c.not_via);
    // The card goes to the call QSL_VIA gets, else to the station, whose routes are those of
    // its base call.
    std::string destination = c.via;
    if (destination.empty()) destination = found.BaseCall.empty() ? call : found.BaseCall;
    EXPECT_EQ(book.AddressOf(UpperCase(TrimTrailingBlanks(TrimLeadingBlanks(destination))),
                             20261220, false),
              c.address);
    EXPECT_EQ(found.BaseCall, c.base_call);
  }
  // A base call is a callsign: the key of a text file is none.
  for (const char* unlisted : {"K9ZZZ", "K9ZZZ/P", "", "*N4DXM", "HELP/P"}) {
    EXPECT_EQ(book.Find(unlisted).Routes, nullptr) << unlisted;
  }
}

}  // namespace
}  // namespace qm::tool
