#ifndef QM170_TOOLS_QMTOOL_LOGS_CARDS_H_
#define QM170_TOOLS_QMTOOL_LOGS_CARDS_H_

// The cards of a log still to send, and where each goes.

#include <array>
#include <cstdint>
#include <deque>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "logs/adif_reader.h"
#include "logs/route_in_force.h"

namespace qm::tool {

struct CardOptions {
  bool All = false;      // every QSO whose card is not sent, not only those requested or queued
  bool Current = false;  // the current issue's route, whatever the QSO's date
};

// One card, with the QSO's fields as the log writes them.
struct Card {
  std::string_view Via;  // where it goes: the call the QSO's QSL_VIA names, the route's call or
                         // the station
  std::string_view Call;
  std::string_view QsoDate;
  std::string_view TimeOn;
  std::string_view Band;
  std::string_view Mode;
  std::string_view RstSent;
  std::string_view SentVia;  // QSL_SENT_VIA
  std::string_view Route;    // the routes in force as the readers show them; empty: not listed
  // What annotate writes as APP_QM170_ADDRESS: the entry of the reference that the route names,
  // when the card goes to the route's call.
  std::string_view Address;
  std::string_view Meaning;  // of the route in force, as the JSON names it; empty: not listed
  // The QSO's own QSL_VIA when it names no call ("LOTW", an address): shown, so that the
  // operator can check where the card goes.
  std::string_view ViaText;
  bool Direct = false;  // QSL_SENT_VIA is D
};

// Cards kept as compactly as they can be: a long log asks for hundreds of thousands. Their
// texts are kept in blocks that never move and the cards in a deque, so that the list grows
// without ever holding a copy of itself.
class CardList {
 public:
  void Add(const Card& card);  // copies the card's texts
  size_t size() const { return cards_.size(); }
  // The card's texts last as long as the list.
  Card operator[](size_t index) const;
  // Only what sorting and grouping compare, without the rest.
  std::string_view ViaOf(size_t index) const;
  bool DirectOf(size_t index) const { return cards_[index].Direct; }

 private:
  static constexpr size_t kTexts = 12;
  static constexpr size_t kBlockBytes = 1 << 20;
  using Ends = std::array<uint32_t, kTexts>;  // where each text ends, from the card's first
  // 36 bytes a card: the ends of its texts fit 16 bits but for a card whose texts are longer
  // than that in all (a QSL_VIA of a whole letter), whose ends are kept apart.
  struct Stored {
    uint32_t Block;  // of its texts in blocks_
    uint32_t Begin;  // in that block
    std::array<uint16_t, kTexts> ShortEnds;
    bool Direct;
    bool Long;  // its ends are in long_ends_
  };
  Ends EndsOf(size_t index) const;
  std::string_view TextsOf(size_t index) const;

  std::vector<std::string> blocks_;  // each filled no further than it was reserved
  std::deque<Stored> cards_;
  std::unordered_map<size_t, Ends> long_ends_;
};

// What a log asks for: the cards to send, and the QSOs that get none.
struct LogCards {
  CardList Cards;    // in log order
  CardList Pirates;  // the route in force calls the station a pirate: not to be sent
  size_t Asked = 0;  // QSOs whose QSL_SENT asks for a card, those without one included
  size_t WithoutCall = 0;
};

// The cards the log asks for. Throws AdifError from the reader.
LogCards CollectCards(AdifReader& reader, RouteBook& book, const CardOptions& options);

// Direct cards, then the others; in each, one group per destination sorted by its call, with
// its count and its QSOs in log order; then the pirates' QSOs, and a total line that counts
// what got no card.
void PrintCards(const LogCards& cards, std::ostream& out);

// One line per card to `out`, in the order PrintCards lists them, after a header line; CR LF
// ended and quoted as RFC 4180 quotes. When QSOs got no card, the pirates' QSOs and the total
// line go to `summary`.
void PrintCardsCsv(const LogCards& cards, std::ostream& out, std::ostream& summary);

// Why a log that asks for no card lists none, for the operator who expected cards.
std::string NoCardAsked(const std::string& log, const CardOptions& options);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LOGS_CARDS_H_
