#ifndef QM170_DATAFILE_HEADER_H_
#define QM170_DATAFILE_HEADER_H_

// The issue's header strings, both directions.
//
// The header text is the decoded TextBlocks of TextView records 4732 to 4741 (the nine header
// blocks and, tenth, text block 1), joined with nothing between them; blank runs shrink inside
// each block only. Elements 1 to 18 are its first 18 pieces, each ending before a NUL; what
// follows the 18th NUL is dropped. Fewer than 18 NULs: a CodecError.
//
// Worked example: a header text that begins "QSL List", NUL, "170", NUL, NUL, "Issue 170", NUL
// gives element 1 "QSL List", element 2 "170", element 3 empty and element 4 "Issue 170".
//
// Element 2 is the issue and 17 its check copy, 15 the CharBias; the others are the wording of
// the banner (1, 3, 4, 5) and of the route headings (1, 3, 6, 7 for the current issue, 8 to 14
// for older ones).
//
// Encoding lays the elements, each followed by a NUL, into the nine header blocks, padded with
// NULs. It refuses with CodecError an element holding a NUL or a code over 127, two blanks in
// a row (they would shrink), or a text that does not fit nine blocks.

#include <array>
#include <span>
#include <string>
#include <vector>

#include "datafile/layout.h"

namespace qm {

// The issue's header texts, elements 1 to 18 (element 0 is never used).
using HeaderStrings = std::array<std::string, HeaderStringCount + 1>;

// What each element of HeaderStrings holds, by its index.
enum HeaderElement : size_t {
  HeaderListName = 1,        // banner line 1; first piece of a current-issue heading
  HeaderIssueNumber = 2,     // the issue of the file; banner lines 1 and 3
  HeaderEdition = 3,         // banner line 2, before ".  "; second piece of a current heading
  HeaderBannerNote = 4,      // banner line 2, after ".  "
  HeaderProgramLine = 5,     // banner line 3, after ".EXE: "
  HeaderIssueWord = 6,       // a current heading, before the entry's issue number
  HeaderCurrentLine = 7,     // the line after a current-issue heading
  HeaderOlderNoteFirst = 8,  // 8 to 10: the lines before the first older-issue entry
  HeaderOlderNoteLast = 10,
  HeaderOlderSeparator = 11,  // the line before each older-issue heading
  HeaderOlderIssueWord = 12,  // an older heading, before the entry's issue number
  HeaderOlderListed = 13,     // an older heading, after the DateCell's text
  HeaderOlderAs = 14,         // an older heading, after the key; ends the line
  HeaderCharBias = 15,        // the CharBias, as a number
  HeaderUnread16 = 16,
  HeaderIssueCheck = 17,  // the check copy of the issue number
  HeaderUnread18 = 18,
};

// `records` are the ten TextView records 4732 to 4741.
HeaderStrings DecodeHeaderBlocks(std::span<const TextRecordBytes> records);
// The nine header blocks, TextView records 4732 to 4740.
std::vector<TextRecordBytes> EncodeHeaderBlocks(const HeaderStrings& strings);

}  // namespace qm

#endif  // QM170_DATAFILE_HEADER_H_
