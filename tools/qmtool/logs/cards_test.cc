#include "logs/cards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "support/test_logs.h"

namespace qm::tool {
namespace {

LogCards Cards(const std::string& log, CardOptions options = {}) {
  test::RouteDataInMemory data;
  RouteData route_data = data.Data();
  RouteBook book(route_data);
  AdifReader reader(test::SourceOf(log));
  return CollectCards(reader, book, options);
}

std::string Printed(const LogCards& cards) {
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
    EXPECT_EQ(Cards(log).Cards.size(), c.needed ? 1u : 0u);
    EXPECT_EQ(Cards(log, {true, false}).Cards.size(), c.needed_with_all ? 1u : 0u);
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
    CardList cards = Cards(Qso(c.call, "R", "B", c.own_via)).Cards;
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
  std::ostringstream summary;
  PrintCardsCsv(Cards(log), csv, summary);
  EXPECT_EQ(csv.str(),
            "via,call,qso_date,time_on,band,mode,rst_sent,qsl_sent_via,route,address,meaning,"
            "qsl_via_text\r\n"
            "5R8ZZ,5R8ZZ,20261220,1200,20M,CW,,D,DIRECT ONLY,,free-text,\r\n"
            "DL2BRV,9M2TZ,20261220,1200,20M,CW,,,DL2BRV or direct,\"Postfach 12, Musterdorf\",via,"
            "\r\n"
            "K9ZZZ,K9ZZZ,20261221,,,,\"5\"\"9\",,,,,\"A,B\\x0aC\"\r\n");
  EXPECT_EQ(summary.str(), "");
}

// The address is what annotate writes as APP_QM170_ADDRESS: only where the card goes to the
// call whose reference holds it.
TEST(CardsTest, AddressAndMeaningOfTheRouteInForce) {
  struct Case {
    std::string call;
    std::string own_via;
    const char* via;
    const char* address;
    const char* meaning;
  };
  const std::vector<Case> cases = {
      {"C6AXX", "", "N4DXM", "Box 44, Sample Falls", "via"},
      {"C6AXX", "QSL VIA N4DXM", "N4DXM", "Box 44, Sample Falls", "via"},
      {"C6AXX", "SEE INFO BELOW", "N4DXM", "Box 44, Sample Falls", "via"},
      {"C6AXX", "W1OWN", "W1OWN", "", "via"},
      {"K1ABC", "", "W2XYZ", "", "via"},
      {"VP2E/JY9ZZ", "", "JY9ZZ", "", "home-call"},
      {"ZL9CB", "", "ZL9CB", "", "callbook"},
      {"HELP", "", "HELP", "", "text-file"},
      {"5R8ZZ", "", "5R8ZZ", "", "free-text"},
      {"K9ZZZ", "", "K9ZZZ", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call + " " + c.own_via);
    LogCards cards = Cards(Qso(c.call, "R", "B", c.own_via));
    ASSERT_EQ(cards.Cards.size(), 1u);
    EXPECT_EQ(cards.Cards[0].Via, c.via);
    EXPECT_EQ(cards.Cards[0].Address, c.address);
    EXPECT_EQ(cards.Cards[0].Meaning, c.meaning);
  }
}

// A QSO without CALL and one of a pirate get no card, whatever their QSL_VIA; the summary
// counts them, and the pirates' QSOs are listed apart.
TEST(CardsTest, QsosThatGetNoCard) {
  std::string log = Qso("K1ABC", "R", "B") + Qso("", "R", "B", "W1OWN") +
                    "<CALL:3>   <QSL_SENT:1>Q<EOR>\n" + Qso("T0PIR", "R", "B", "T0PIR") +
                    Qso("t0pir", "Q", "D", "LOTW") + Qso("", "N", "");
  LogCards cards = Cards(log);
  EXPECT_EQ(cards.Asked, 5u);
  EXPECT_EQ(cards.WithoutCall, 2u);
  ASSERT_EQ(cards.Pirates.size(), 2u);
  ASSERT_EQ(cards.Cards.size(), 1u);
  const std::string pirates =
      "Pirates, no card to send\n"
      "\n"
      "  T0PIR         20261220  1200    20M     CW\n"
      "  T0PIR         20261220  1200    20M     CW      QSL_VIA \"LOTW\"\n"
      "\n"
      "Total: 1 card in 1 group, 0 direct, 1 bureau and other; no card for 2 QSOs without CALL "
      "and 2 QSOs of pirates\n";
  EXPECT_EQ(Printed(cards),
            "Bureau and other cards\n"
            "\n"
            "W2XYZ: 1 card\n"
            "  K1ABC         20261220  1200    20M     CW\n"
            "\n" +
                pirates);
  std::ostringstream csv;
  std::ostringstream summary;
  PrintCardsCsv(cards, csv, summary);
  std::string lines = csv.str();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
  EXPECT_EQ(summary.str(), pirates);

  EXPECT_EQ(Printed(Cards(Qso("", "R", ""))),
            "Total: 0 cards in 0 groups, 0 direct, 0 bureau and other; no card for 1 QSO without "
            "CALL and 0 QSOs of pirates\n");
}

// A QSL_VIA that names no call is shown beside its QSO, escaped as messages are.
TEST(CardsTest, TextInQslViaIsShown) {
  std::string log = Qso("K1ABC", "R", "B", "DIRECT ONLY") + Qso("K9ZZZ", "R", "B", "via\x1b[2J");
  EXPECT_EQ(Printed(Cards(log)),
            "Bureau and other cards\n"
            "\n"
            "K9ZZZ: 1 card\n"
            "  K9ZZZ         20261220  1200    20M     CW      QSL_VIA \"via\\x1b[2J\"\n"
            "\n"
            "W2XYZ: 1 card\n"
            "  K1ABC         20261220  1200    20M     CW      QSL_VIA \"DIRECT ONLY\"\n"
            "\n"
            "Total: 2 cards in 2 groups, 0 direct, 2 bureau and other\n");
}

// Cards keep their texts compactly; one whose texts pass 64 KiB in all (a letter in QSL_VIA)
// comes back as whole as the short ones around it, and texts stay where they are as cards are
// added after them.
TEST(CardsTest, EveryCardComesBackAsItWasAdded) {
  const std::string letter(70000, 'x');
  const std::vector<std::string> via_texts = {"", letter, "LOTW", std::string(65535, 'y'), ""};
  CardList list;
  std::vector<std::string_view> first_calls;
  for (size_t k = 0; k < 3000; ++k) {
    std::string call = "K" + std::to_string(k) + "ABC";
    const std::string& via_text = via_texts[k % via_texts.size()];
    list.Add(Card{call, call, "20240101", "1200", "20M", "CW", "599", "B", "via W1AW",
                  k % 2 ? "Box 1, Town" : "", "via", via_text, k % 3 == 0});
    if (k == 0) first_calls.push_back(list[0].Call);
  }
  ASSERT_EQ(list.size(), 3000u);
  EXPECT_EQ(first_calls[0], "K0ABC");
  for (size_t k = 0; k < list.size(); ++k) {
    std::string call = "K" + std::to_string(k) + "ABC";
    Card card = list[k];
    EXPECT_EQ(card.Via, call);
    EXPECT_EQ(card.Call, call);
    EXPECT_EQ(card.Mode, "CW");
    EXPECT_EQ(card.Route, "via W1AW");
    EXPECT_EQ(card.Address, k % 2 ? "Box 1, Town" : "");
    EXPECT_EQ(card.ViaText, via_texts[k % via_texts.size()]) << k;
    EXPECT_EQ(card.Direct, k % 3 == 0);
  }
}

}  // namespace
}  // namespace qm::tool
