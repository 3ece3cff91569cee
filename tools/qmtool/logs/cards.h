#ifndef QM170_TOOLS_QMTOOL_CARDS_H_
#define QM170_TOOLS_QMTOOL_CARDS_H_

// The cards of a log still to send, and where each goes.

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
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
  std::string_view Via;  // where it goes: the QSO's QSL_VIA, the route's call or the station
  std::string_view Call;
  std::string_view QsoDate;
  std::string_view TimeOn;
  std::string_view Band;
  std::string_view Mode;
  std::string_view RstSent;
  std::string_view SentVia;  // QSL_SENT_VIA
  std::string_view Route;    // the routes in force as the readers show them; empty: not listed
  bool Direct = false;       // QSL_SENT_VIA is D
};

// Cards kept as compactly as they can be: a long log asks for hundreds of thousands.
class CardList {
 public:
  void Add(const Card& card);  // copies the card's texts
  size_t size() const { return cards_.size(); }
  // The card's texts last as long as the list and no Add() comes between.
  Card operator[](size_t index) const;
  // Only what sorting and grouping compare, without the rest.
  std::string_view ViaOf(size_t index) const;
  bool DirectOf(size_t index) const { return cards_[index].Direct; }

 private:
  static constexpr size_t kTexts = 9;
  struct Stored {
    size_t Begin;  // of its texts in text_
    std::array<uint32_t, kTexts> Ends;
    bool Direct;
  };
  std::string text_;
  std::vector<Stored> cards_;
};

// The cards the log asks for, in log order. Throws AdifError from the reader.
CardList CollectCards(AdifReader& reader, RouteBook& book, const CardOptions& options);

// Direct cards, then the others; in each, one group per destination sorted by its call, with
// its count and its QSOs in log order; a total line at the end.
void PrintCards(const CardList& cards, std::ostream& out);

// One line per card, in the order PrintCards lists them, after a header line; CR LF ended and
// quoted as RFC 4180 quotes.
void PrintCardsCsv(const CardList& cards, std::ostream& out);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_CARDS_H_
