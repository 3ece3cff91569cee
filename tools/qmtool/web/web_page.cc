#include "web/web_page.h"

#include <map>

namespace qm::tool {

// The page's files as the build compiled them in (web/embed_files.cmake).
std::string_view EmbeddedFile(std::string_view name);

namespace {

std::string Title(const PageView& view) {
  return view.Call.empty() ? "QSL routes" : view.Call + " - QSL routes";
}

// `page` with each "{{name}}" replaced by its part; the parts themselves are not searched.
std::string Filled(std::string_view page,
                   const std::map<std::string, std::string, std::less<>>& parts) {
  std::string filled;
  while (!page.empty()) {
    size_t open = page.find("{{");
    size_t close = open == std::string_view::npos ? open : page.find("}}", open);
    auto part = close == std::string_view::npos
                    ? parts.end()
                    : parts.find(page.substr(open + 2, close - open - 2));
    if (part == parts.end()) {
      size_t kept = open == std::string_view::npos ? page.size() : open + 2;
      filled += page.substr(0, kept);
      page.remove_prefix(kept);
      continue;
    }
    filled += page.substr(0, open);
    filled += part->second;
    page.remove_prefix(close + 2);
  }
  return filled;
}

}  // namespace

std::string_view PageScript() { return EmbeddedFile("page.js"); }
std::string_view PageStyle() { return EmbeddedFile("page.css"); }
std::string_view Favicon() { return EmbeddedFile("favicon.ico"); }

std::string PageDocument(const PageView& view, const nlohmann::ordered_json& list_document) {
  return Filled(EmbeddedFile("page.html"), {{"title", EscapedHtml(Title(view))},
                                            {"call", EscapedHtml(view.Call)},
                                            {"list", EscapedHtml(ListLine(list_document))},
                                            {"texts", ViewHtml(TextLinksView(list_document))},
                                            {"answer", ViewHtml(view.Answer)}});
}

std::string PageViewJson(const PageView& view) {
  nlohmann::ordered_json json = {
      {"call", view.Call}, {"title", Title(view)}, {"answer", view.Answer}};
  if (!view.Error.empty()) json["error"] = view.Error;
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace qm::tool
