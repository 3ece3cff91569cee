/*
 * Turns a log into the list of QSL cards to send and prints it as text or CSV. CollectCards picks
 * the QSOs that ask for a card, settles where each card goes and keeps the cards of pirates apart.
 * CardList packs a card's texts into shared blocks and hands them back as views, so a CardList
 * must outlive the cards read from it. Both printers go through the index order that ByDestination
 * computes, and the grouping in the text output relies on that order.
 */
#include "logs/cards.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "base/text.h"
#include "common/csv_field.h"
#include "common/plural.h"
#include "common/printable_text.h"
#include "readers/route_words.h"

namespace qm::tool {
namespace {

// A missing field and a blank one both give an empty view, so callers need no separate test. The
// view does not own its text and must be used or copied before the record is read anew.
std::string_view ValueOf(const AdifRecord& record, std::string_view name) {
  const AdifField* field = record.Find(name);
  if (field == nullptr) return {};
  std::string_view value = field->Value;
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r' ||
                            value.back() == '\n'))
    value.remove_suffix(1);
  return value;
}

// The electronic test comes before the request test, so QSL_SENT R with QSL_SENT_VIA E gives no
// card. With All, an absent QSL_SENT counts as not sent.
bool NeedsCard(const AdifRecord& record, const CardOptions& options) {
  std::string sent = UpperCase(ValueOf(record, "QSL_SENT"));
  if (UpperCase(ValueOf(record, "QSL_SENT_VIA")) == "E") return false;
  if (sent == "R" || sent == "Q") return true;
  return options.All && sent != "Y";
}

// The cards' indexes, direct cards first, then by destination; each destination's cards in log
// order. Each destination is ranked once and the cards placed by their rank in one pass:
// sorting the cards themselves would compare their texts millions of times in a long log.
std::vector<size_t> ByDestination(const CardList& cards) {
  // The keys are views into the cards' own texts, which holds because the list is not changed
  // here. Destinations are numbered as they are first met.
  std::unordered_map<std::string_view, uint32_t> group_of;
  std::vector<std::string_view> vias;
  std::vector<uint32_t> groups(cards.size());
  for (size_t i = 0; i < cards.size(); ++i) {
    auto [group, added] = group_of.try_emplace(cards.ViaOf(i), static_cast<uint32_t>(vias.size()));
    if (added) vias.push_back(cards.ViaOf(i));
    groups[i] = group->second;
  }
  // `sorted` lists destination numbers in text order and `rank` is its inverse. For W2XYZ, K1ABC,
  // N4DXM met in that order, `sorted` is 1, 2, 0 and `rank` is 2, 0, 1.
  std::vector<uint32_t> sorted(vias.size());
  std::iota(sorted.begin(), sorted.end(), 0);
  std::sort(sorted.begin(), sorted.end(),
            [&vias](uint32_t a, uint32_t b) { return vias[a] < vias[b]; });
  std::vector<size_t> rank(vias.size());
  for (size_t place = 0; place < sorted.size(); ++place) rank[sorted[place]] = place;
  // Direct cards take the first ranks, the others the ranks after them.
  auto key = [&](size_t index) {
    // With three destinations, rank 1 gives key 1 for a direct card and key 4 for another.
    return rank[groups[index]] + (cards.DirectOf(index) ? 0 : vias.size());
  };
  // A counting sort: the count of key k goes to slot k + 1, so that after the running sum start[k]
  // is the first place for key k. Keys 1, 0, 1 give 0, 1, 3 and the order 1, 0, 2.
  std::vector<size_t> start(2 * vias.size() + 1, 0);
  for (size_t i = 0; i < cards.size(); ++i) ++start[key(i) + 1];
  for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
  std::vector<size_t> order(cards.size());
  // Going up through the cards and moving the start on after each one keeps equal keys in log
  // order.
  for (size_t i = 0; i < cards.size(); ++i) order[start[key(i)]++] = i;
  return order;
}

// A QSO as the lists show it; a QSL_VIA that names no call follows, for the operator to read.
std::string QsoLine(const Card& card) {
  std::string line = "  " + PaddedWithBlanks(card.Call, 13) + " " +
                     PaddedWithBlanks(card.QsoDate, 8) + "  " + PaddedWithBlanks(card.TimeOn, 6) +
                     "  " + PaddedWithBlanks(card.Band, 6) + "  ";
  if (card.ViaText.empty()) return line + std::string(card.Mode) + "\n";
  return line + PaddedWithBlanks(card.Mode, 6) + "  QSL_VIA \"" + PrintableText(card.ViaText) +
         "\"\n";
}

// Needs `order` from ByDestination, with the section and each destination in one unbroken run. An
// empty section prints nothing and leaves `first_section` as it was, so no stray blank line
// appears.
void PrintSection(const char* title, const CardList& cards, const std::vector<size_t>& order,
                  bool direct, bool& first_section, std::ostream& out) {
  auto is_of_section = [&](size_t index) { return cards.DirectOf(index) == direct; };
  auto begin = std::find_if(order.begin(), order.end(), is_of_section);
  if (begin == order.end()) return;
  out << (first_section ? "" : "\n") << title << "\n";
  first_section = false;
  for (auto group = begin; group != order.end() && is_of_section(*group);) {
    std::string_view via = cards.ViaOf(*group);
    // The section is tested too, since the last direct destination may also be the first of the
    // other cards; by the call alone the two groups would run together.
    auto end = std::find_if(group, order.end(), [&](size_t index) {
      return !is_of_section(index) || cards.ViaOf(index) != via;
    });
    out << "\n"
        << via << ": " << Counted(static_cast<size_t>(end - group), "card", "cards") << "\n";
    for (auto index = group; index != end; ++index) out << QsoLine(cards[*index]);
    group = end;
  }
}

// The QSOs that get no card, and the total line.
void PrintPiratesAndTotal(const LogCards& log, const std::vector<size_t>& order, bool first_section,
                          std::ostream& out) {
  if (log.Pirates.size() > 0) {
    out << (first_section ? "" : "\n") << "Pirates, no card to send\n\n";
    first_section = false;
    for (size_t i = 0; i < log.Pirates.size(); ++i) out << QsoLine(log.Pirates[i]);
  }
  const CardList& cards = log.Cards;
  size_t direct = 0;
  size_t destinations = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    direct += cards.DirectOf(order[i]);
    // A group starts where the destination or the direct flag changes. W2XYZ direct, then K1ABC
    // and W2XYZ by bureau, make three groups.
    destinations += i == 0 || cards.ViaOf(order[i]) != cards.ViaOf(order[i - 1]) ||
                    cards.DirectOf(order[i]) != cards.DirectOf(order[i - 1]);
  }
  out << (first_section ? "" : "\n") << "Total: " << Counted(cards.size(), "card", "cards")
      << " in " << Counted(destinations, "group", "groups") << ", " << direct << " direct, "
      << cards.size() - direct << " bureau and other";
  if (log.WithoutCall > 0 || log.Pirates.size() > 0) {
    out << "; no card for " << Counted(log.WithoutCall, "QSO without CALL", "QSOs without CALL")
        << " and " << Counted(log.Pirates.size(), "QSO of a pirate", "QSOs of pirates");
  }
  out << "\n";
}

}  // namespace

// Copies the texts, so the card's views may end after the call. The order of `texts` must match
// the members of Card, because operator[] rebuilds them by position.
void CardList::Add(const Card& card) {
  const std::string_view texts[kTexts] = {card.Via,   card.Call,    card.QsoDate, card.TimeOn,
                                          card.Band,  card.Mode,    card.RstSent, card.SentVia,
                                          card.Route, card.Address, card.Meaning, card.ViaText};
  size_t size = 0;
  for (std::string_view text : texts) size += text.size();
  // A card lies whole in one block, and a block is never filled past its capacity, so appending
  // does not reallocate it. A card larger than kBlockBytes gets a block reserved to its own size.
  if (blocks_.empty() || blocks_.back().size() + size > blocks_.back().capacity()) {
    blocks_.emplace_back().reserve(std::max(kBlockBytes, size));
  }
  std::string& block = blocks_.back();
  Stored stored{static_cast<uint32_t>(blocks_.size() - 1),
                static_cast<uint32_t>(block.size()),
                {},
                card.Direct,
                size > UINT16_MAX};
  Ends ends;
  for (size_t i = 0; i < kTexts; ++i) {
    block += texts[i];
    // Ends count from the card's beginning: W2XYZ followed by K1ABC gives 5 and 10, and an empty
    // text repeats the end before it.
    ends[i] = static_cast<uint32_t>(block.size() - stored.Begin);
    // For a long card this value may be cut to 16 bits; readers must test Long first and take the
    // ends from `long_ends_`.
    stored.ShortEnds[i] = static_cast<uint16_t>(ends[i]);
  }
  // The key is the index the card is about to get, so this must come before the push_back.
  if (stored.Long) long_ends_.emplace(cards_.size(), ends);
  cards_.push_back(stored);
}

CardList::Ends CardList::EndsOf(size_t index) const {
  const Stored& stored = cards_[index];
  if (stored.Long) return long_ends_.at(index);
  Ends ends;
  std::copy(stored.ShortEnds.begin(), stored.ShortEnds.end(), ends.begin());
  return ends;
}

std::string_view CardList::TextsOf(size_t index) const {
  const Stored& stored = cards_[index];
  // The view runs on to the end of the block, later cards included, so callers cut it by the ends.
  // It is made before substr because std::string's own substr would return a temporary copy.
  return std::string_view(blocks_[stored.Block]).substr(stored.Begin);
}

std::string_view CardList::ViaOf(size_t index) const {
  const Stored& stored = cards_[index];
  // Via is the first text, so its end is also its length and the other ends need not be unpacked.
  return TextsOf(index).substr(0, stored.Long ? long_ends_.at(index)[0] : stored.ShortEnds[0]);
}

Card CardList::operator[](size_t index) const {
  const Stored& stored = cards_[index];
  std::string_view text = TextsOf(index);
  const Ends ends = EndsOf(index);
  std::array<std::string_view, kTexts> texts;
  uint32_t begin = 0;
  for (size_t i = 0; i < kTexts; ++i) {
    texts[i] = text.substr(begin, ends[i] - begin);
    begin = ends[i];
  }
  return Card{texts[0], texts[1], texts[2], texts[3],  texts[4],  texts[5],     texts[6],
              texts[7], texts[8], texts[9], texts[10], texts[11], stored.Direct};
}

// Each QSO counted in Asked ends up in exactly one of WithoutCall, Pirates or Cards.
LogCards CollectCards(AdifReader& reader, RouteBook& book, const CardOptions& options) {
  LogCards log;
  AdifRecord record;
  while (reader.Next(record)) {
    if (record.Header || !NeedsCard(record, options)) continue;
    ++log.Asked;
    std::string call = UpperCase(ValueOf(record, "CALL"));
    if (call.empty()) {
      ++log.WithoutCall;
      continue;
    }
    RouteBook::Found found = book.Find(call);
    const IssueRoutes* issue =
        found.Routes
            ? found.Routes->InForce(ParseAdifDate(ValueOf(record, "QSO_DATE")), options.Current)
            : nullptr;
    std::string_view own_via = ValueOf(record, "QSL_VIA");
    // The QSO's own QSL_VIA comes first, then the route's call, then the station itself. An
    // unlisted K1ABC without QSL_VIA is thus its own destination.
    std::string via = DestinationIn(own_via);
    std::string_view via_text = via.empty() ? own_via : std::string_view();
    if (via.empty() && issue) via = ViaCallFor(*issue, call);
    // The route's address goes only with the route's own call, even if QSL_VIA supplied it. This
    // is tested before the station's call is filled in, so that fallback brings no address.
    bool to_route_call = issue && !issue->ViaCall.empty() && via == issue->ViaCall;
    if (via.empty()) via = call;
    std::string_view sent_via = ValueOf(record, "QSL_SENT_VIA");
    // The card holds views of `via`, `call` and the record, so it must be added before this pass
    // of the loop ends.
    Card card{via,
              call,
              ValueOf(record, "QSO_DATE"),
              ValueOf(record, "TIME_ON"),
              ValueOf(record, "BAND"),
              ValueOf(record, "MODE"),
              ValueOf(record, "RST_SENT"),
              sent_via,
              issue ? std::string_view(issue->Text) : std::string_view(),
              to_route_call ? std::string_view(issue->Address) : std::string_view(),
              issue ? MeaningName(issue->Meaning) : std::string_view(),
              via_text,
              UpperCase(sent_via) == "D"};
    bool pirate = issue && issue->Meaning == RouteMeaning::kPirate;
    (pirate ? log.Pirates : log.Cards).Add(card);
  }
  return log;
}

void PrintCards(const LogCards& cards, std::ostream& out) {
  std::vector<size_t> order = ByDestination(cards.Cards);
  bool first_section = true;
  PrintSection("Direct cards", cards.Cards, order, true, first_section, out);
  PrintSection("Bureau and other cards", cards.Cards, order, false, first_section, out);
  PrintPiratesAndTotal(cards, order, first_section, out);
}

// The order of the columns in the heading and in the row below must stay the same. Pirates and
// totals go to `summary`, so that `out` holds nothing but CSV.
void PrintCardsCsv(const LogCards& cards, std::ostream& out, std::ostream& summary) {
  out << "via,call,qso_date,time_on,band,mode,rst_sent,qsl_sent_via,route,address,meaning,"
         "qsl_via_text\r\n";
  std::vector<size_t> order = ByDestination(cards.Cards);
  std::string line;
  for (size_t index : order) {
    Card card = cards.Cards[index];
    line.clear();
    for (std::string_view value :
         {card.Via, card.Call, card.QsoDate, card.TimeOn, card.Band, card.Mode, card.RstSent,
          card.SentVia, card.Route, card.Address, card.Meaning}) {
      AppendCsvField(value, line);
      line += ',';
    }
    AppendCsvField(card.ViaText, line);
    line += "\r\n";
    out << line;
  }
  if (cards.WithoutCall > 0 || cards.Pirates.size() > 0)
    PrintPiratesAndTotal(cards, order, true, summary);
}

std::string NoCardAsked(const std::string& log, const CardOptions& options) {
  // With All, NeedsCard turns a QSO away for just the two reasons named here; the text must follow
  // any change there.
  if (options.All) {
    return log +
           ": no card to send: every QSO has QSL_SENT Y or was confirmed electronically "
           "only (QSL_SENT_VIA E)";
  }
  return log +
         ": no QSO has QSL_SENT R or Q (requested or queued); --all lists every card not "
         "sent (QSL_SENT not Y)";
}

}  // namespace qm::tool
