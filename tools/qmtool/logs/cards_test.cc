#include "logs/cards.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/test_logs.h"

namespace qm::tool {
namespace {

CardList Cards(const std::string& log, CardOptions options = {}) {
  test::RouteDataInMemory data;
  RouteData route_data = data.Data();
  RouteBook book(route_data);
  AdifReader reader(test::SourceOf(log));
  return CollectCards(reader, book, options);
}

std::string Printed(const CardList& cards) {
  std::ostringstream out;
  PrintCards(cards, out);
  return out.str();
}

std::string Qso(const std::string& call, const std::string& sent, const std::string& sent_via,
                const std::string& own_via = "") {
  auto field = [](const std::string& name, const std::string& value) {
    return value.empty() ? "" : "<" + name + ":" + std::to_string(value.size()) + ">" + value;
  };
  return field("CALL", call) + "<QSO_DATE:8>20261220<TIME_ON:4>1200<BAND:3>20M<MODE:2>CW" +
         field("QSL_SENT", sent) + field("QSL_SENT_VIA", sent_via) + field("QSL_VIA", own_via) +
         "<EOR>\n";
}

TEST(CardsTest, WhichQsosNeedACard) {
  struct Case {
    const char* sent;
    const char* sent_via;
    bool needed;
    bool needed_with_all;
  };
  const std::vector<Case> cases = {
      {"R", "", true, true},   {"Q", "B", true, true},   {"r", "D", true, true},
      {"Y", "", false, false}, {"N", "", false, true},   {"", "", false, true},
      {"I", "", false, true},  {"R", "E", false, false}, {"N", "e", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sent) + "/" + c.sent_via);
    std::string log = Qso("K1ABC", c.sent, c.sent_via);
    EXPECT_EQ(Cards(log).size(), c.needed ? 1u : 0u);
    EXPECT_EQ(Cards(log, {true, false}).size(), c.needed_with_all ? 1u : 0u);
  }
}

TEST(CardsTest, WhereEachCardGoes) {
  struct Case {
    std::string call;
    std::string own_via;
    const char* via;
  };
  const std::vector<Case> cases = {
      {"K1ABC", "", "W2XYZ"},       // the route in force
      {"K1ABC", "w1own", "W1OWN"},  // the QSO's own QSL_VIA first
      {"9M2TZ", "", "DL2BRV"},      // a route that begins with a reference
      {"VP2E/JY9ZZ", "", "JY9ZZ"},  // the home call of a compound call, from the base call
      {"JY9ZZ", "", "JY9ZZ"},       // a plain call's home call: the station itself
      {"5R8ZZ", "", "5R8ZZ"},       // a route that names no call
      {"K9ZZZ", "", "K9ZZZ"},       // not listed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    CardList cards = Cards(Qso(c.call, "R", "B", c.own_via));
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].Via, c.via);
  }
}

TEST(CardsTest, PlainListGroupsByDestinationDirectApart) {
  std::string log = "header<EOH>\n" + Qso("K1ABC", "R", "B") + Qso("C6AXX", "Q", "D") +
                    Qso("K9ZZZ", "R", "") + Qso("K1ABC", "R", "D") + Qso("C6AXX", "R", "B") +
                    Qso("K1ABC/P", "Q", "B") + Qso("5R8ZZ", "R", "E");
  EXPECT_EQ(Printed(Cards(log)),
            "Direct cards\n"
            "\n"
            "N4DXM: 1 card\n"
            "  C6AXX         20261220  1200    20M     CW\n"
            "\n"
            "W2XYZ: 1 card\n"
            "  K1ABC         20261220  1200    20M     CW\n"
            "\n"
            "Bureau and other cards\n"
            "\n"
            "K9ZZZ: 1 card\n"
            "  K9ZZZ         20261220  1200    20M     CW\n"
            "\n"
            "N4DXM: 1 card\n"
            "  C6AXX         20261220  1200    20M     CW\n"
            "\n"
            "W2XYZ: 2 cards\n"
            "  K1ABC         20261220  1200    20M     CW\n"
            "  K1ABC/P       20261220  1200    20M     CW\n"
            "\n"
            "Total: 6 cards in 5 groups, 2 direct, 4 bureau and other\n");
  EXPECT_EQ(Printed({}), "Total: 0 cards in 0 groups, 0 direct, 0 bureau and other\n");
}

TEST(CardsTest, CsvColumnsAndQuoting) {
  std::string log = Qso("9M2TZ", "R", "") + Qso("5R8ZZ", "R", "D") +
                    "<CALL:5>K9ZZZ<QSO_DATE:8>20261221<RST_SENT:3>5\"9<QSL_SENT:1>Q"
                    "<QSL_VIA:5>A,B\nC<EOR>\n";
  std::ostringstream csv;
  PrintCardsCsv(Cards(log), csv);
  EXPECT_EQ(csv.str(),
            "via,call,qso_date,time_on,band,mode,rst_sent,qsl_sent_via,route\r\n"
            "5R8ZZ,5R8ZZ,20261220,1200,20M,CW,,D,DIRECT ONLY\r\n"
            "\"A,B\nC\",K9ZZZ,20261221,,,,\"5\"\"9\",,\r\n"
            "DL2BRV,9M2TZ,20261220,1200,20M,CW,,,DL2BRV or direct\r\n");
}

}  // namespace
}  // namespace qm::tool
