#ifndef QM170_LOOKUP_ROUTE_H_
#define QM170_LOOKUP_ROUTE_H_

// One entry of a key, resolved: where it comes from, its text as stored and as shown, and what
// it tells whoever sends the card.

#include <optional>
#include <string>
#include <string_view>

#include "datafile/index_entry.h"
#include "datafile/layout.h"

namespace qm {

// What a route tells whoever sends the card. Every reader renders a route from this, never
// from its shown text.
enum class RouteMeaning {
  kVia,       // send the card via Route::Call, a manager or another call
  kNotVia,    // a warning: not via Route::Call, the call (or text) the station does not use
  kHomeCall,  // send it to the station's home call, Route::Call
  kPirate,    // the list calls the station a pirate
  kCallbook,  // the station's callbook address; Route::CallbookYear is the edition's year
  kTextFile,  // a text file to read (help, columns); Route::Text is its name
  kFreeText,  // an address or instructions, to be read as written
};

struct Route {
  RecordNumber Record = 0;              // its index record
  std::optional<RouteKind> Kind;        // none only before the index was ever read
  int Issue = 0;                        // the issue it comes from
  std::string Date;                     // that issue's DateCell, 9 bytes as stored
  bool Current = false;                 // that issue is the one the program serves
  std::string Key;                      // the entry's key, a continuation's ":" removed
  bool ContinuesEntryBefore = false;    // a continuation entry of the key walked
  std::string StoredText;               // the route text as the file holds it
  std::string Text;                     // as shown; for a text file, its name as stored
  std::optional<std::string> FollowUp;  // the "*" reference the route names

  RouteMeaning Meaning = RouteMeaning::kFreeText;
  // The call the meaning names, without "*": the manager of kVia, what kNotVia warns of, the
  // home call of kHomeCall; empty otherwise.
  std::string Call;
  // For kVia: the route is that call alone ("N4DXM", "*N4DXM"), not a text that begins with a
  // reference to it ("*DL2BRV or direct").
  bool CallAlone = false;
  std::string CallbookYear;  // for kCallbook: two characters, as the list writes them
};

// The issue as the headings write it: its digits, or nothing for the entry that stands in the
// cursor before any index record was read.
std::string IssueText(const Route& route);

// The route's text for a reader: as shown, without the "*" of a reference that begins it and
// without trailing blanks; a text file's name without trailing blanks.
std::string_view ReaderText(const Route& route);

}  // namespace qm

#endif  // QM170_LOOKUP_ROUTE_H_
