#ifndef QM170_TOOLS_QMTOOL_WEB_PAGE_H_
#define QM170_TOOLS_QMTOOL_WEB_PAGE_H_

#include <string_view>

namespace qm::tool {

// The one page `qmtool serve` shows at "/", its script and its style: no framework and nothing
// from elsewhere, so that it works offline and under a Content-Security-Policy that allows
// only the server itself. The script builds every text it shows as a text node, never as
// markup.
std::string_view PageHtml();
std::string_view PageScript();
std::string_view PageStyle();

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_WEB_PAGE_H_
