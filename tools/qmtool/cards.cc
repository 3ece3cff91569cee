/*
 * Turns the QSOs of an ADIF log into cards and renders them as a grouped text listing or as CSV.
 * CollectCards filters the records and settles each card's destination; PrintCards and CardsCsv
 * each sort their own copy of the result. The listing depends on that sort, since it finds
 * sections and groups as runs of neighbouring cards.
 */
#include "cards.h"

#include <algorithm>

#include "base/text.h"

namespace qm::tool {
namespace {

// A missing field and a blank one both give an empty view. The result is not a copy, so
// CollectCards puts it into the Card's strings before it reads the next record.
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

bool NeedsCard(const AdifRecord& record, const CardOptions& options) {
  std::string sent = UpperCase(ValueOf(record, "QSL_SENT"));
  // Tested before the status, so a via of E drops even a card marked R or Q.
  if (UpperCase(ValueOf(record, "QSL_SENT_VIA")) == "E") return false;
  if (sent == "R" || sent == "Q") return true;
  // With All set, an empty status or N yields a card too; Y does not.
  return options.All && sent != "Y";
}

std::string Padded(std::string_view text, size_t width) {
  std::string padded(text);
  // Longer text is kept whole: a 15-character call in the 13-wide column shifts the rest of its
  // line by two.
  if (padded.size() < width) padded.resize(width, ' ');
  return padded;
}

std::string Counted(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

void PrintSection(const char* title, const std::vector<Card>& cards, bool direct,
                  std::string& out) {
  auto first = std::find_if(cards.begin(), cards.end(),
                            [direct](const Card& card) { return card.Direct == direct; });
  if (first == cards.end()) return;
  if (!out.empty()) out += "\n";
  out += title;
  out += "\n";
  for (auto group = first; group != cards.end() && group->Direct == direct;) {
    // Direct is compared as well as Via, because the last direct group and the first of the others
    // may share a destination.
    auto end = std::find_if(group, cards.end(), [&](const Card& card) {
      return card.Direct != direct || card.Via != group->Via;
    });
    out += "\n" + group->Via + ": " + Counted(static_cast<size_t>(end - group), "card", "cards") +
           "\n";
    for (auto card = group; card != end; ++card) {
      out += "  " + Padded(card->Call, 13) + " " + Padded(card->QsoDate, 8) + "  " +
             Padded(card->TimeOn, 6) + "  " + Padded(card->Band, 6) + "  " + card->Mode + "\n";
    }
    group = end;
  }
}

std::string CsvField(std::string_view value) {
  if (value.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(value);
  std::string quoted = "\"";
  for (char c : value) {
    // A quote inside is doubled, so a"b comes out as "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Direct cards first, then by destination; each destination's cards in log order.
void SortByDestination(std::vector<Card>& cards) {
  std::stable_sort(cards.begin(), cards.end(), [](const Card& a, const Card& b) {
    // Direct is negated because false sorts before true. Cards with equal pairs keep their log
    // order only because the sort is stable.
    return std::pair(!a.Direct, a.Via) < std::pair(!b.Direct, b.Via);
  });
}

}  // namespace

std::vector<Card> CollectCards(AdifReader& reader, RouteBook& book, const CardOptions& options) {
  std::vector<Card> cards;
  AdifRecord record;
  while (reader.Next(record)) {
    if (record.Header || !NeedsCard(record, options)) continue;
    Card card;
    card.Call = UpperCase(ValueOf(record, "CALL"));
    card.QsoDate = ValueOf(record, "QSO_DATE");
    card.TimeOn = ValueOf(record, "TIME_ON");
    card.Band = ValueOf(record, "BAND");
    card.Mode = ValueOf(record, "MODE");
    card.RstSent = ValueOf(record, "RST_SENT");
    card.SentVia = ValueOf(record, "QSL_SENT_VIA");
    card.Direct = UpperCase(card.SentVia) == "D";
    card.Via = UpperCase(ValueOf(record, "QSL_VIA"));
    // Looked up even when the log gives a QSL_VIA, since the card's Route text comes from here.
    RouteBook::Found found = book.Find(card.Call);
    const IssueRoutes* issue =
        found.Routes ? found.Routes->InForce(ParseAdifDate(card.QsoDate), options.Current)
                     : nullptr;
    if (issue) {
      card.Route = issue->Text;
      // The log's own QSL_VIA wins over the route's call.
      if (card.Via.empty()) card.Via = ViaCallFor(*issue, card.Call);
    }
    if (card.Via.empty()) card.Via = card.Call;
    cards.push_back(std::move(card));
  }
  return cards;
}

std::string PrintCards(std::vector<Card> cards) {
  SortByDestination(cards);
  std::string out;
  PrintSection("Direct cards", cards, true, out);
  PrintSection("Bureau and other cards", cards, false, out);
  size_t direct = static_cast<size_t>(
      std::count_if(cards.begin(), cards.end(), [](const Card& card) { return card.Direct; }));
  size_t destinations = 0;
  for (size_t i = 0; i < cards.size(); ++i) {
    // Adds one wherever a new group begins: two direct cards via W2XYZ, then a bureau card via
    // W2XYZ, make 2 groups.
    destinations +=
        i == 0 || cards[i].Via != cards[i - 1].Via || cards[i].Direct != cards[i - 1].Direct;
  }
  // Without cards no section was printed, so the total line stands alone with no blank line before
  // it.
  if (!out.empty()) out += "\n";
  out += "Total: " + Counted(cards.size(), "card", "cards") + " in " +
         Counted(destinations, "group", "groups") + ", " + std::to_string(direct) + " direct, " +
         std::to_string(cards.size() - direct) + " bureau and other\n";
  return out;
}

std::string CardsCsv(std::vector<Card> cards) {
  SortByDestination(cards);
  std::string out = "via,call,qso_date,time_on,band,mode,rst_sent,qsl_sent_via,route\r\n";
  for (const Card& card : cards) {
    // This order must match the header line; the route follows separately because no comma comes
    // after it.
    for (const std::string* value : {&card.Via, &card.Call, &card.QsoDate, &card.TimeOn, &card.Band,
                                     &card.Mode, &card.RstSent, &card.SentVia}) {
      out += CsvField(*value);
      out += ',';
    }
    out += CsvField(card.Route);
    out += "\r\n";
  }
  return out;
}

}  // namespace qm::tool
