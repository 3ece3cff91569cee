#ifndef QM170_TOOLS_QMTOOL_WEB_ANSWER_VIEW_H_
#define QM170_TOOLS_QMTOOL_WEB_ANSWER_VIEW_H_

// What the page shows of an answer, described once: the server renders the description into
// the HTML of "/?call=CALL", so that a shared link works without script, and the page's script
// renders the same description (from /page/answer?call=CALL) into the document as the user
// goes on. Both follow the same rules, so the two give the same document.
//
// A description is a JSON array of nodes. A node is a string, which is text, or an object: an
// element with "tag" (one of kViewTags), and optionally "class", "call" (a link to that call's
// answer: href "/?call=" and the call as encodeURIComponent writes it, and data-call), "label"
// (an element the keyboard can reach and scroll: tabindex 0 and aria-label) and "children".

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "web/served_list.h"

namespace qm::tool {

using ViewNodes = nlohmann::ordered_json;

// The elements a description may hold; the renderers make no others.
inline constexpr std::string_view kViewTags[] = {"section", "h2",   "h3",     "h4", "p",   "ul",
                                                 "li",      "span", "strong", "a",  "pre", "div"};

// The cards of a lookup document (docs/json.md; with its "nearest" keys when the call was not
// found), each route in the words of its meaning and linked by its "link" field alone. A text
// file is shown as `list` holds it.
ViewNodes AnswerView(const nlohmann::ordered_json& lookup, const ServedList& list);

// A request the page cannot answer: its message.
ViewNodes ErrorView(const std::string& message);

// The links to the list's help and columns that the list document's "text_keys" holds.
ViewNodes TextLinksView(const nlohmann::ordered_json& list_document);

// The line that names the list: its name, its subtitle, its issue and date.
std::string ListLine(const nlohmann::ordered_json& list_document);

// `nodes` as HTML, every text and attribute escaped.
std::string ViewHtml(const ViewNodes& nodes);

// `text` with & < > " and ' written as character references, fit for text and for quoted
// attribute values.
std::string EscapedHtml(std::string_view text);

// `text` as JavaScript's encodeURIComponent writes it.
std::string UriComponent(std::string_view text);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_WEB_ANSWER_VIEW_H_
