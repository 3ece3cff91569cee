/*
 * Checks how the QSOs of a log become QSL cards to send: which get one, where it goes, how the
 * cards are printed or written as CSV, and how a log is marked afterwards. Small ADIF logs are
 * built as text and read against a route list held in memory; Cards collects from them and Marked
 * writes the log back, both through the real reader and route book. One test runs the whole
 * command on files in a temporary directory, and the last fills a CardList directly, without a
 * log.
 */
#include "logs/cards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "list/builder.h"
#include "logs/log_commands.h"
#include "support/memory_io.h"
#include "support/read_whole_file.h"
#include "support/temp_directory.h"
#include "support/test_logs.h"

namespace qm::tool {
namespace {

// The book and the reader end with this function, so the LogCards returned must hold its texts by
// itself. Options in braces are in the order All, Current: {true, false} is --all without
// --current.
LogCards Cards(const std::string& log, CardOptions options = {},
               const char* list = test::kLogRouteList) {
  test::RouteDataInMemory data(list);
  RouteData route_data = data.Data();
  RouteBook book(route_data);
  AdifReader reader(test::SourceOf(log));
  return CollectCards(reader, book, options);
}

std::string Printed(const LogCards& cards) {
  std::ostringstream out;
  PrintCards(cards, out, true);
  return out.str();
}

std::string Qso(const std::string& call, const std::string& sent, const std::string& sent_via,
                const std::string& own_via = "") {
  // An empty value leaves the whole field out, so that a test can have a QSO with no QSL_SENT at
  // all. The length is counted from the value, as ADIF needs.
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
  // Only the call and the QSO's own QSL_VIA vary, so they alone decide the destination. The w1own
  // case also shows that the call is put in capitals.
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
    // Stops the test here, before cards[0] could be read from an empty list.
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].Via, c.via);
  }
}

TEST(CardsTest, PlainListGroupsByDestinationDirectApart) {
  // Seven QSOs give six cards, as 5R8ZZ went electronically. The log's order differs from the
  // expected one, where destinations are sorted within each half. K9ZZZ has no QSL_SENT_VIA and so
  // falls under bureau and other. N4DXM and W2XYZ have cards in both halves and count twice among
  // the five groups.
  std::string log = "header<EOH>\n" + Qso("K1ABC", "R", "B") + Qso("C6AXX", "Q", "D") +
                    Qso("K9ZZZ", "R", "") + Qso("K1ABC", "R", "D") + Qso("C6AXX", "R", "B") +
                    Qso("K1ABC/P", "Q", "B") + Qso("5R8ZZ", "R", "E");
  // W2XYZ has no address in either half, but only the direct half says so.
  EXPECT_EQ(Printed(Cards(log)),
            "Direct cards\n"
            "\n"
            "N4DXM: 1 card\n"
            "  address: Box 44, Sample Falls\n"
            "  C6AXX         20261220  1200    20M     CW\n"
            "\n"
            "W2XYZ: 1 card\n"
            "  no address in the list\n"
            "  K1ABC         20261220  1200    20M     CW\n"
            "\n"
            "Bureau and other cards\n"
            "\n"
            "K9ZZZ: 1 card\n"
            "  K9ZZZ         20261220  1200    20M     CW\n"
            "\n"
            "N4DXM: 1 card\n"
            "  address: Box 44, Sample Falls\n"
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
  // The third record is written by hand because Qso has no RST_SENT and sets a time, band and mode
  // every time. Fields it lacks must come out as empty columns. Its QSL_VIA is five characters
  // long, counting the line feed.
  std::string log = Qso("9M2TZ", "R", "") + Qso("5R8ZZ", "R", "D") +
                    "<CALL:5>K9ZZZ<QSO_DATE:8>20261221<RST_SENT:3>5\"9<QSL_SENT:1>Q"
                    "<QSL_VIA:5>A,B\nC<EOR>\n";
  std::ostringstream csv;
  std::ostringstream summary;
  PrintCardsCsv(Cards(log), csv, summary);
  // A value with a comma is quoted, and the quote inside 5"9 is doubled. The line feed comes out
  // as the visible text \x0a, which keeps a card on one line. The free-text route leaves the card
  // with its own station, while the route column still shows DIRECT ONLY.
  EXPECT_EQ(csv.str(),
            "via,call,qso_date,time_on,band,mode,rst_sent,qsl_sent_via,route,address,meaning,"
            "qsl_via_text\r\n"
            "5R8ZZ,5R8ZZ,20261220,1200,20M,CW,,D,DIRECT ONLY,,free-text,\r\n"
            "DL2BRV,9M2TZ,20261220,1200,20M,CW,,,DL2BRV or direct,\"Postfach 12, Musterdorf\",via,"
            "\r\n"
            "K9ZZZ,K9ZZZ,20261221,,,,\"5\"\"9\",,,,,\"A,B\\x0aC\"\r\n");
  EXPECT_EQ(summary.str(), "");
}

// The address is what annotate writes as APP_QM170_ADDRESS: the address the list holds for
// where the card goes, whoever names that call.
TEST(CardsTest, AddressAndMeaningOfTheRouteInForce) {
  struct Case {
    std::string call;
    std::string own_via;
    const char* via;
    const char* address;
    const char* meaning;
  };
  // The meaning is that of the list's route even where the QSO's own QSL_VIA sends the card
  // elsewhere, as for C6AXX with W1OWN. SEE INFO BELOW names no call, so the route in force
  // decides there.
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

// Every address the list knows for a card's destination: its reference's entry in the issue
// in force on the QSO's date, whether the route names it with "*" or without, else the call's
// own entry where that is an address, each followed through references.
TEST(CardsTest, EveryAddressTheListKnows) {
  // A QSO of 20261120 falls after the date of issue 169 and before that of issue 170, so it takes
  // the older EA5YY entry. K1CHN needs two steps, W1REF and then W2REF, to reach Box 2. The two
  // VK9AD lines are joined with a semicolon in the address.
  const char* list =
      "date 170 = 15 DEC 26\n"
      "date 169 = 15 NOV 26\n"
      "*EA5YY   via Apartado 5, 03000 Alicante\n"
      "*EA5YY   issue 169 via Calle 1, 03001 Alicante\n"
      "5C5CW    via EA5YY\n"
      "3D2AY    via *EA5YY\n"
      "VK9AD    via PO Box 9, Norfolk Island 2899\n"
      "VK9AD    via or direct\n"
      "K1BUR    via BUREAU\n"
      "*W1REF   via *W2REF\n"
      "*W2REF   via Box 2, Town\n"
      "K1CHN    via *W1REF\n"
      "W3MGR    via Box 3, Elsewhere\n"
      "K1NOA    via W7NOA\n";
  struct Case {
    const char* name;
    std::string call;
    const char* date;
    std::string own_via;
    const char* via;
    const char* address;
  };
  // The destination stays the first call named, W1REF for K1CHN, though the address comes from the
  // end of the chain. VK9AD/P likewise keeps its own call while its address is found under VK9AD.
  const std::vector<Case> cases = {
      {"ViaCall", "5C5CW", "20261220", "", "EA5YY", "Apartado 5, 03000 Alicante"},
      {"ViaReference", "3D2AY", "20261220", "", "EA5YY", "Apartado 5, 03000 Alicante"},
      {"ReferenceOfTheIssueInForce", "5C5CW", "20261120", "", "EA5YY", "Calle 1, 03001 Alicante"},
      {"OwnQslVia", "K9ZZZ", "20261220", "via ea5yy", "EA5YY", "Apartado 5, 03000 Alicante"},
      {"TheStationsOwnAddress", "VK9AD", "20261220", "", "VK9AD",
       "PO Box 9, Norfolk Island 2899; or direct"},
      {"TheStationOfABaseCall", "VK9AD/P", "20261220", "", "VK9AD/P",
       "PO Box 9, Norfolk Island 2899; or direct"},
      {"ReferencesFollowed", "K1CHN", "20261220", "", "W1REF", "Box 2, Town"},
      {"AManagersOwnEntry", "K9ZZZ", "20261220", "W3MGR", "W3MGR", "Box 3, Elsewhere"},
      {"BureauIsNoAddress", "K1BUR", "20261220", "", "K1BUR", ""},
      {"NoAddressInTheList", "K1NOA", "20261220", "", "W7NOA", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log = Qso(c.call, "R", "D", c.own_via);
    // Both dates have eight digits, so the length stated in the field still holds.
    log.replace(log.find("20261220"), 8, c.date);
    LogCards cards = Cards(log, {}, list);
    ASSERT_EQ(cards.Cards.size(), 1u);
    EXPECT_EQ(cards.Cards[0].Via, c.via);
    EXPECT_EQ(cards.Cards[0].Address, c.address);
  }
  // Cards of one call on two dates, in one log: each its issue's address.
  std::string two_dates = Qso("5C5CW", "R", "B") + Qso("5C5CW", "R", "B");
  // Only the first date found is replaced: the first QSO moves to issue 169 and the second stays
  // with issue 170.
  two_dates.replace(two_dates.find("20261220"), 8, "20261120");
  LogCards of_two_issues = Cards(two_dates, {}, list);
  ASSERT_EQ(of_two_issues.Cards.size(), 2u);
  EXPECT_EQ(of_two_issues.Cards[0].Address, "Calle 1, 03001 Alicante");
  EXPECT_EQ(of_two_issues.Cards[1].Address, "Apartado 5, 03000 Alicante");
  // Both cards go to EA5YY and form one group, so an address line has to be printed again where
  // the address changes inside it.
  EXPECT_EQ(Printed(of_two_issues),
            "Bureau and other cards\n"
            "\n"
            "EA5YY: 2 cards\n"
            "  address: Calle 1, 03001 Alicante\n"
            "  5C5CW         20261120  1200    20M     CW\n"
            "  address: Apartado 5, 03000 Alicante\n"
            "  5C5CW         20261220  1200    20M     CW\n"
            "\n"
            "Total: 2 cards in 1 group, 0 direct, 2 bureau and other\n");
  // The plain list shows each destination's address; a direct one without says so, once,
  // unless notes are off.
  LogCards cards =
      Cards(Qso("5C5CW", "R", "D") + Qso("K1NOA", "R", "D") + Qso("K1NOA", "Q", "D"), {}, list);
  // The %s marks the place where with() puts the note; it is no printf format. W7NOA has two
  // direct cards and no address, so the note must come once for the group, not once per card.
  const std::string listed =
      "Direct cards\n"
      "\n"
      "EA5YY: 1 card\n"
      "  address: Apartado 5, 03000 Alicante\n"
      "  5C5CW         20261220  1200    20M     CW\n"
      "\n"
      "W7NOA: 2 cards\n"
      "%s"
      "  K1NOA         20261220  1200    20M     CW\n"
      "  K1NOA         20261220  1200    20M     CW\n"
      "\n"
      "Total: 3 cards in 2 groups, 3 direct, 0 bureau and other\n";
  auto with = [&](const char* note) {
    std::string text = listed;
    return text.replace(text.find("%s"), 2, note);
  };
  EXPECT_EQ(Printed(cards), with("  no address in the list\n"));
  std::ostringstream quiet;
  PrintCards(cards, quiet, false);
  EXPECT_EQ(quiet.str(), with(""));
}

// Works like Cards, but gives back the log as text. The day is fixed so that the expected texts do
// not depend on the clock.
std::string Marked(const std::string& log, CardOptions options = {}) {
  test::RouteDataInMemory data;
  RouteData route_data = data.Data();
  RouteBook book(route_data);
  AdifReader reader(test::SourceOf(log));
  StringSink out;
  MarkCardsSent(reader, book, options, "20261231", out);
  return out.text();
}

// --mark-sent marks exactly the cards that cards lists, each in its own fields where it has
// them; every other byte of the log stays as it was.
TEST(CardsTest, MarkSentMarksTheCardsListed) {
  struct Case {
    const char* name;
    std::string qso;
    std::string marked;  // nothing: the QSO stays as it is
    std::string marked_with_all;
  };
  const std::string k1abc = "<CALL:5>K1ABC <QSO_DATE:8>20261220 ";
  const std::string added = "<QSL_SENT:1>Y <QSLSDATE:8>20261231 ";
  // A field that is present is changed in place and keeps its spelling and type letter, as in
  // qsl_sent:1:S, and an older QSLSDATE is overwritten where it stands. Missing fields are added
  // just before the end of the record. The last four cases must come back unchanged even with
  // --all.
  const std::vector<Case> cases = {
      {"Requested", k1abc + "<qsl_sent:1:S>r <EOR>\n",
       k1abc + "<qsl_sent:1:S>Y <QSLSDATE:8>20261231 <EOR>\n",
       k1abc + "<qsl_sent:1:S>Y <QSLSDATE:8>20261231 <EOR>\n"},
      {"QueuedWithADate", k1abc + "<QSLSDATE:8>20200101 <QSL_SENT_VIA:1>D <QSL_SENT:1>Q <EOR>\n",
       k1abc + "<QSLSDATE:8>20261231 <QSL_SENT_VIA:1>D <QSL_SENT:1>Y <EOR>\n",
       k1abc + "<QSLSDATE:8>20261231 <QSL_SENT_VIA:1>D <QSL_SENT:1>Y <EOR>\n"},
      {"NotAsked", k1abc + "<QSL_SENT:1>N <EOR>\n", "",
       k1abc + "<QSL_SENT:1>Y <QSLSDATE:8>20261231 <EOR>\n"},
      {"NoQslSent", k1abc + "<EOR>\n", "", k1abc + added + "<EOR>\n"},
      {"Sent", k1abc + "<QSL_SENT:1>Y <QSLSDATE:8>20261101 <EOR>\n", "", ""},
      {"Electronically", k1abc + "<QSL_SENT:1>R <QSL_SENT_VIA:1>E <EOR>\n", "", ""},
      {"APirate", "<CALL:5>T0PIR <QSL_SENT:1>R <EOR>\n", "", ""},
      {"WithoutCall", "<QSO_DATE:8>20261220 <QSL_SENT:1>R <EOR>\n", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string log = "header <EOH>\n" + c.qso + "trailer";
    auto expected = [&](const std::string& marked) {
      return "header <EOH>\n" + (marked.empty() ? c.qso : marked) + "trailer";
    };
    EXPECT_EQ(Marked(log), expected(c.marked));
    EXPECT_EQ(Marked(log, {true, false}), expected(c.marked_with_all));
    // The marked log lists none of them again.
    EXPECT_EQ(Cards(Marked(log)).Cards.size(), c.marked.empty() ? Cards(log).Cards.size() : 0u);
  }
}

// The command: the marked log written to its own file, never over the log; the next run on it
// lists only the QSOs logged since.
TEST(CardsCommandTest, ALabelRunMarkedAndTheNextRun) {
  // Later steps reuse the files and arguments of earlier ones, so their order matters: mark, list
  // the marked log, mark again with a given day, then try to write over the log.
  qm::test::TempDirectory directory;
  directory.Write("QM170.OVL", BuildDataFile(ParseRouteList(test::kLogRouteList, "list")));
  const std::string log = Qso("K1ABC", "R", "B") + Qso("C6AXX", "Q", "D") + Qso("K9ZZZ", "Y", "");
  directory.Write("log.adi", log);
  auto run = [&](const LogArguments& arguments, qm::test::MemoryIo& io) {
    return qm::test::RunAsQmtool(RunCards, arguments, ExitPolicy::kFailureIsOne, io);
  };
  LogArguments arguments;
  arguments.Log = directory.prefix() + "log.adi";
  arguments.MarkSent = directory.prefix() + "sent.adi";
  qm::test::MemoryIo io(directory.prefix());
  // Without --date the day comes from this clock. At midnight UTC a local day west of it would
  // still be 20261231, so the expected 20270101 needs UTC.
  io.SetNow(1798761600);  // 2027-01-01 00:00:00 UTC
  EXPECT_EQ(run(arguments, io), 0);
  EXPECT_EQ(io.out(), "");
  EXPECT_EQ(io.errors(), arguments.Log +
                             ": 2 cards marked sent (QSL_SENT Y, QSLSDATE 20270101) in " +
                             arguments.MarkSent + "\n");
  // Builds the expected log independently of the marking code. The tag searched for has 12
  // characters, so at + 12 is its one-letter value. K9ZZZ is Y already and is skipped, so it gets
  // no date.
  std::string marked = log;
  for (size_t at = 0; (at = marked.find("<QSL_SENT:1>", at)) != std::string::npos; ++at) {
    if (marked[at + 12] == 'Y') continue;
    marked.replace(at + 12, 1, "Y");
    marked.insert(marked.find("<EOR>", at), "<QSLSDATE:8>20270101");
  }
  EXPECT_EQ(ReadWholeFile(arguments.MarkSent), marked);
  EXPECT_EQ(ReadWholeFile(arguments.Log), log);

  // A QSO logged since: the next run lists it alone.
  directory.Write("sent.adi", marked + Qso("K1ABC", "R", "B"));
  // With MarkSent empty the command lists. The three older QSOs are all Y by now, which leaves one
  // card.
  LogArguments next;
  next.Log = arguments.MarkSent;
  qm::test::MemoryIo listed(directory.prefix());
  EXPECT_EQ(run(next, listed), 0);
  EXPECT_EQ(listed.out(),
            "Bureau and other cards\n\nW2XYZ: 1 card\n  K1ABC         20261220  1200    20M     "
            "CW\n\nTotal: 1 card in 1 group, 0 direct, 1 bureau and other\n");

  // The day given, and an output that is the log itself refused with nothing written.
  arguments.SentDate = "20261224";
  qm::test::MemoryIo dated(directory.prefix());
  EXPECT_EQ(run(arguments, dated), 0);
  EXPECT_NE(ReadWholeFile(arguments.MarkSent).find("<QSLSDATE:8>20261224"), std::string::npos);
  // The output now names the log itself. It is refused before the output is opened, so the log
  // must still hold the same bytes.
  arguments.MarkSent = arguments.Log;
  qm::test::MemoryIo refused(directory.prefix());
  EXPECT_EQ(run(arguments, refused), 1);
  EXPECT_NE(refused.errors().find("the input"), std::string::npos) << refused.errors();
  EXPECT_EQ(ReadWholeFile(arguments.Log), log);
}

// A QSO without CALL and one of a pirate get no card, whatever their QSL_VIA; the summary
// counts them, and the pirates' QSOs are listed apart.
TEST(CardsTest, QsosThatGetNoCard) {
  // Five of the six QSOs ask for a card: one gets it, two have no call (a CALL of blanks counts as
  // none), and two are of a pirate, matched in either letter case. The last asks for nothing, so
  // it must not add to WithoutCall.
  std::string log = Qso("K1ABC", "R", "B") + Qso("", "R", "B", "W1OWN") +
                    "<CALL:3>   <QSL_SENT:1>Q<EOR>\n" + Qso("T0PIR", "R", "B", "T0PIR") +
                    Qso("t0pir", "Q", "D", "LOTW") + Qso("", "N", "");
  LogCards cards = Cards(log);
  EXPECT_EQ(cards.Asked, 5u);
  EXPECT_EQ(cards.WithoutCall, 2u);
  ASSERT_EQ(cards.Pirates.size(), 2u);
  ASSERT_EQ(cards.Cards.size(), 1u);
  // The same text ends the plain list and is all that the CSV form sends to its summary stream.
  // Only LOTW is shown, since a QSL_VIA of T0PIR names a call.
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
  // Two line ends are the header and one card, so the pirates are not among the rows.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
  EXPECT_EQ(summary.str(), pirates);

  EXPECT_EQ(Printed(Cards(Qso("", "R", ""))),
            "Total: 0 cards in 0 groups, 0 direct, 0 bureau and other; no card for 1 QSO without "
            "CALL and 0 QSOs of pirates\n");
}

// A QSL_VIA that names no call is shown beside its QSO, escaped as messages are.
TEST(CardsTest, TextInQslViaIsShown) {
  // Printed raw, the escape character would start a terminal control sequence.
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
  // 70000 characters pass 64 KiB alone, 65535 only together with the card's other texts. Short and
  // empty texts stand between them, so a wrong offset after a long card would show in its
  // neighbour.
  const std::string letter(70000, 'x');
  const std::vector<std::string> via_texts = {"", letter, "LOTW", std::string(65535, 'y'), ""};
  CardList list;
  std::vector<std::string_view> first_calls;
  for (size_t k = 0; k < 3000; ++k) {
    std::string call = "K" + std::to_string(k) + "ABC";
    const std::string& via_text = via_texts[k % via_texts.size()];
    // The call lives for one turn of the loop, so Add must copy its texts. The cycles of 5, 2 and
    // 3 share no factor, so every mix of text, address and direct mark comes up within 30 cards.
    list.Add(Card{call, call, "20240101", "1200", "20M", "CW", "599", "B", "via W1AW",
                  k % 2 ? "Box 1, Town" : "", "via", via_text, k % 3 == 0});
    // This view points into the list's own texts. It is read again after 2999 more cards and would
    // dangle if the storage moved as it grew.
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
