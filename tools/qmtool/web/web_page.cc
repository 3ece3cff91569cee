#include "web/web_page.h"

namespace qm::tool {

// The page's files as the build compiled them in (web/embed_files.cmake).
std::string_view EmbeddedFile(std::string_view name);

std::string_view PageHtml() { return EmbeddedFile("page.html"); }
std::string_view PageScript() { return EmbeddedFile("page.js"); }
std::string_view PageStyle() { return EmbeddedFile("page.css"); }

}  // namespace qm::tool
