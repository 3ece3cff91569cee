#ifndef QM170_TOOLS_QMTOOL_CARDS_H_
#define QM170_TOOLS_QMTOOL_CARDS_H_

// The cards of a log still to send, and where each goes.

#include <string>
#include <vector>

#include "adif_reader.h"
#include "route_in_force.h"

namespace qm::tool {

struct CardOptions {
  bool All = false;      // every QSO whose card is not sent, not only those requested or queued
  bool Current = false;  // the current issue's route, whatever the QSO's date
};

// One card, with the QSO's fields as the log writes them.
struct Card {
  std::string Via;  // where it goes: the QSO's QSL_VIA, the route in force's call or the station
  std::string Call;
  std::string QsoDate;
  std::string TimeOn;
  std::string Band;
  std::string Mode;
  std::string RstSent;
  std::string SentVia;  // QSL_SENT_VIA
  std::string Route;    // the routes in force as the readers show them; empty when not listed
  bool Direct = false;  // QSL_SENT_VIA is D
};

// The cards the log asks for, in log order. Throws AdifError from the reader.
std::vector<Card> CollectCards(AdifReader& reader, RouteBook& book, const CardOptions& options);

// Direct cards, then the others; in each, one group per destination sorted by its call, with
// its count and its QSOs in log order; a total line at the end.
std::string PrintCards(std::vector<Card> cards);

// One line per card, in the order PrintCards lists them, after a header line; CR LF ended and
// quoted as RFC 4180 quotes.
std::string CardsCsv(std::vector<Card> cards);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_CARDS_H_
