#ifndef QM170_TOOLS_QMTOOL_WEB_WEB_PAGE_H_
#define QM170_TOOLS_QMTOOL_WEB_WEB_PAGE_H_

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "web/answer_view.h"

namespace qm::tool {

// The one page `qmtool serve` shows at "/", its script, its style and its icon (web/page.html,
// page.js, page.css and favicon.ico, compiled in): no framework and nothing from elsewhere, so
// that it works offline and under a Content-Security-Policy that allows only the server itself.
// The script builds every text it shows as a text node, never as markup.
std::string_view PageScript();
std::string_view PageStyle();
std::string_view Favicon();

// What the page shows for one request: the call asked for and the answer to it.
struct PageView {
  std::string Call;  // as asked; empty for the page alone
  ViewNodes Answer = ViewNodes::array();
  std::string Error;  // why the call has no answer, as the API says it; empty when it has one
};

// The page's HTML with `view` rendered in, and the name and texts of the list that
// `list_document` (the document of /api/v1/list) describes.
std::string PageDocument(const PageView& view, const nlohmann::ordered_json& list_document);

// `view` for the script: {"call", "title", "answer"}, the answer a description as
// answer_view.h has it, and "error" when the call has no answer.
std::string PageViewJson(const PageView& view);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_WEB_WEB_PAGE_H_
