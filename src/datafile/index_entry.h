#ifndef QM170_DATAFILE_INDEX_ENTRY_H_
#define QM170_DATAFILE_INDEX_ENTRY_H_

// A decoded index entry: its key, its route kind, where its route text lies, and its issue.

#include <optional>
#include <string>
#include <string_view>

namespace qm {

// The five RouteKind markers, in the order of their codes 60 to 64.
enum class RouteKind {
  kViaCell,   // "<": the route is in a call cell
  kViaText,   // "=": the route is the entry's own text after the marker
  kViaBlock,  // ">": the route is in a text block
  kTextFile,  // "?": a call cell names a text file to show
  kNotVia,    // "@": a call cell names a route that is not to be used
};

// The markers as they stand in an entry's text, in the order of the kinds above.
inline constexpr std::string_view RouteKindMarkers = "<=>?@";

// The kind a marker character stands for, or none.
inline std::optional<RouteKind> RouteKindOfMarker(char marker) {
  size_t at = RouteKindMarkers.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<RouteKind>(at);
}

// Where the route text of an entry lies.
enum class RouteSource {
  kInline,     // the characters after the marker
  kTextBlock,  // the text block that the BlockRef after the marker names
  kCallCell,   // the call cell that the BlockRef after the marker names
};

inline RouteSource SourceOf(RouteKind kind) {
  switch (kind) {
    case RouteKind::kViaText:
      return RouteSource::kInline;
    case RouteKind::kViaBlock:
      return RouteSource::kTextBlock;
    case RouteKind::kViaCell:
    case RouteKind::kTextFile:
    case RouteKind::kNotVia:
      break;
  }
  return RouteSource::kCallCell;
}

// An IndexRecord as decoded. A default entry stands for "nothing read yet": no kind, an empty
// key and issue 0.
struct IndexEntry {
  std::string EntryText;               // the 16 characters, trailing blanks included
  std::optional<RouteKind> EntryKind;  // the kind of the first marker
  int MarkerPosition = 0;              // its position from 1, or 0
  std::string EntryKey;                // the characters before the marker
  int EntryIssue = 0;                  // the issue the entry comes from, 0 to 255

  // The route reference: the characters after the marker. For an inline route they are the
  // route text; otherwise their first three are the BlockRef's digits.
  std::string_view AfterMarker() const {
    return std::string_view(EntryText).substr(static_cast<size_t>(MarkerPosition));
  }
};

}  // namespace qm

#endif  // QM170_DATAFILE_INDEX_ENTRY_H_
