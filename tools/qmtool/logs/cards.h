#ifndef QM170_TOOLS_QMTOOL_LOGS_CARDS_H_
#define QM170_TOOLS_QMTOOL_LOGS_CARDS_H_

// The cards of a log still to send, and where each goes.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_sink.h"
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
  // What annotate writes as APP_QM170_ADDRESS: the address the list holds for where the card
  // goes (RouteBook::AddressOf); empty when it holds none.
  std::string_view Address;
  std::string_view Meaning;  // of the route in force, as the JSON names it; empty: not listed
  // The QSO's own QSL_VIA when it names no call ("LOTW", an address): shown, so that the
  // operator can check where the card goes.
  std::string_view ViaText;
  bool Direct = false;  // QSL_SENT_VIA is D
};

// Cards kept as compactly as they can be: a long log asks for a million. Each card's texts
// follow a byte of flags and their lengths in blocks that never move, one card after another;
// the texts of a route, the same for every card of its call, are kept once for all of them.
class CardList {
 public:
  // Where a card lies, in four-byte steps through the blocks, so that places grow in log
  // order and a sort record holds one in four bytes.
  using Place = uint32_t;

  void Add(const Card& card);  // copies the card's texts
  size_t size() const { return count_; }
  // The card's texts last as long as the list. A card is found from the nearest of every
  // kMarkEvery-th: a walk through all of them is ForEach's.
  Card operator[](size_t index) const;
  // `visit(card, place)` for each card, in log order.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (size_t block = 0; block < blocks_.size(); ++block) {
      for (size_t at = 0; at < blocks_[block].size();) {
        Place place = PlaceOf(block, at);
        visit(At(place, at), place);
      }
    }
  }
  // The card at `place`; `end` set to where the next one begins in its block.
  Card At(Place place, size_t& end) const;
  Card At(Place place) const {
    size_t end = 0;
    return At(place, end);
  }
  // Its first bytes, for the processor to fetch before they are read.
  const char* BytesAt(Place place) const;

 private:
  static constexpr size_t kBlockBytes = 1 << 20;
  static constexpr size_t kMarkEvery = 64;

  // Texts that many cards share, each set kept once, numbered from 0 in the order first met.
  class SharedTexts {
   public:
    // The number of the set, or nullopt when `most` sets are there and this is none of them.
    std::optional<uint32_t> NumberOf(std::span<const std::string_view> texts, size_t most);
    // The set's texts, into `texts`.
    void Get(uint32_t number, std::span<std::string_view> texts) const;

   private:
    // The slot of the set in key_, or the empty one where it would go.
    size_t SlotOf(uint64_t hash) const;

    // Each set's texts behind their sizes in four bytes; a deque, so that none moves.
    std::deque<std::string> sets_;
    // Open addressing, a power of two of slots, at most half of them taken: the high half of
    // a set's hash and its number counted from 1; 0 when empty.
    std::vector<uint64_t> slots_;
    std::string key_;  // the set being looked up
  };

  // Each block takes kBlockBytes of places, or as many times that as its one long card needs.
  static constexpr size_t kPlaceBytes = 4;
  static constexpr size_t kBlockPlaces = kBlockBytes / kPlaceBytes;
  Place PlaceOf(size_t block, size_t at) const {
    return static_cast<Place>(block_starts_[block] * kBlockPlaces + at / kPlaceBytes);
  }
  // The block of `place`, and the byte there.
  std::pair<size_t, size_t> Where(Place place) const;

  std::vector<std::string> blocks_;   // each filled no further than it was reserved
  std::vector<size_t> block_starts_;  // each block's first place, in kBlockPlaces
  std::vector<uint32_t> block_at_;    // the block that each kBlockPlaces of places are in
  size_t count_ = 0;
  std::vector<Place> marks_;  // of every kMarkEvery-th card
  SharedTexts routes_;        // route, address and meaning of a route in force
  // Band, mode, RST sent and QSL_SENT_VIA: a log has few of them, each in many QSOs.
  SharedTexts words_;
  SharedTexts dates_;  // a log of years has some thousands of QSO dates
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
// its count, its address, and its QSOs in log order; then the pirates' QSOs, and a total line
// that counts what got no card. With `notes`, a direct destination without an address says so.
void PrintCards(const LogCards& cards, std::ostream& out, bool notes);

// One line per card to `out`, in the order PrintCards lists them, after a header line; CR LF
// ended and quoted as RFC 4180 quotes. When QSOs got no card, the pirates' QSOs and the total
// line go to `summary`.
void PrintCardsCsv(const LogCards& cards, std::ostream& out, std::ostream& summary);

// Writes the log to `out` as the reader gives it, every QSO that CollectCards would list as a
// card marked as sent: QSL_SENT Y and QSLSDATE `date` (YYYYMMDD), each in the field's place when
// the QSO has it, else added before its end tag; every other byte as it was. Returns how many
// QSOs it marked. Throws AdifError from the reader.
size_t MarkCardsSent(AdifReader& reader, RouteBook& book, const CardOptions& options,
                     std::string_view date, ByteSink& out);

// Why a log that asks for no card lists none, for the operator who expected cards.
std::string NoCardAsked(const std::string& log, const CardOptions& options);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LOGS_CARDS_H_
