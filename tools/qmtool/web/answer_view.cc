/*
 * Turns lookup and list documents held as JSON into a tree of display nodes, and that tree into
 * HTML. AnswerView builds one card per looked-up call from small node builders, which ErrorView
 * and TextLinksView share. Text enters the tree raw and is escaped only when ViewHtml walks it, so
 * escaping it earlier would escape it twice. No state is kept between calls. Fields read with at()
 * must be present or the JSON library throws, while Text and Flag accept absent ones.
 */
#include "web/answer_view.h"

#include <algorithm>

#include "base/text.h"

namespace qm::tool {
namespace {

using nlohmann::ordered_json;

ordered_json Element(std::string_view tag, std::string_view class_name,
                     ordered_json children = ordered_json::array()) {
  // The double braces matter: a list of pairs that begin with a string becomes a JSON object, not
  // an array.
  ordered_json node = {{"tag", tag}};
  if (!class_name.empty()) node["class"] = class_name;
  node["children"] = std::move(children);
  return node;
}

ordered_json Link(const std::string& call, ordered_json children) {
  ordered_json node = Element("a", "call-link", std::move(children));
  node["call"] = call;
  return node;
}

// A field that is a string, or "" when it is null or absent.
std::string Text(const ordered_json& object, const char* field) {
  auto it = object.find(field);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Strict on type: absent, null or a number such as 1 all count as false.
bool Flag(const ordered_json& object, const char* field) {
  auto it = object.find(field);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// The call a route names, linked where the route's "link" leads to an answer.
ordered_json CallNode(const ordered_json& route, const std::string& call) {
  std::string link = Text(route, "link");
  if (link.empty()) return Element("span", "call", {call});
  return Link(link, {call});
}

// What the route tells whoever sends the card, in the words of its meaning.
ordered_json RouteWords(const ordered_json& route) {
  // The result is a list of child nodes, not one element. A meaning whose call is missing falls
  // through to the plain text at the end, as does an unknown meaning.
  std::string meaning = Text(route, "meaning");
  std::string text = Text(route, "text");
  std::string call = Text(route, "call");
  if (meaning == "via" && !call.empty()) {
    ordered_json words = {"via ", CallNode(route, call)};
    // A route that begins with a reference goes on after it: "*DL2BRV or direct".
    if (text.size() > call.size() && text.starts_with(call))
      words.push_back(text.substr(call.size()));
    return words;
  }
  if (meaning == "not-via") {
    // Never linked, even when a call is named.
    return {Element("strong", "warning-label", {"NOT via"}), " ",
            Element("span", "text", {call.empty() ? text : call})};
  }
  if (meaning == "home-call" && !call.empty()) return {"to the home call ", CallNode(route, call)};
  if (meaning == "pirate") return {Element("strong", "warning-label", {text})};
  if (meaning == "callbook")
    return {"callbook: edition " + Text(route, "callbook_year") + " or later"};
  if (meaning == "text-file") return {"text file ", Element("span", "text", {text})};
  return {Element("span", "text address", {text})};
}

ordered_json RouteLine(const ordered_json& route) {
  std::string meaning = Text(route, "meaning");
  bool current = Flag(route, "current");
  ordered_json line = Element("li", "route route-" + meaning + (current ? "" : " older"),
                              {Element("span", "what", RouteWords(route))});
  // A text file is the same in every issue; the file itself follows.
  if (meaning != "text-file") {
    // Copied into a string within this one statement, while the temporary from Text is still
    // alive; a view kept from it could dangle.
    std::string date(TrimTrailingBlanks(TrimLeadingBlanks(Text(route, "date"))));
    // An absent issue shows as "issue 0"; one that is null or a string makes value() throw.
    line["children"].push_back(Element("span", "meta",
                                       {"issue " + std::to_string(route.value("issue", 0)) + ", " +
                                        date + ", " + (current ? "current" : "older issue")}));
  }
  return line;
}

ordered_json RouteLines(const ordered_json& routes) {
  ordered_json lines = ordered_json::array();
  for (const ordered_json& route : routes) lines.push_back(RouteLine(route));
  return Element("ul", "routes", std::move(lines));
}

// The text file that the key's route shows, as the list holds it.
ordered_json TextFileNode(const std::string& key, const ordered_json& route,
                          const ServedList& list) {
  // The file is found by the card's key, not by anything in the route; the route gives only the
  // label.
  const ServedTextFile* file = list.TextFileOf(key);
  if (file == nullptr || !file->Available) return Element("p", "error", {"text not available"});
  ordered_json node = Element("pre", "text-file", {file->Text});
  node["label"] = Text(route, "text");
  return node;
}

ordered_json FollowUpCard(const ordered_json& follow_up) {
  std::string call = Text(follow_up, "call");
  bool found = Flag(follow_up, "found");
  // The heading leads to the reference's own answer, where the list holds it.
  ordered_json heading = found ? Link(Text(follow_up, "reference"), {call}) : ordered_json(call);
  ordered_json card = Element("section", "card nested", {Element("h4", "", {heading})});
  if (found) {
    // Read only when found, so an entry that is not found needs no "routes".
    card["children"].push_back(RouteLines(follow_up.at("routes")));
  } else {
    card["children"].push_back(Element("p", "missing", {"Not in the list."}));
  }
  return card;
}

ordered_json FoundCard(const ordered_json& call, const ServedList& list) {
  std::string asked = Text(call, "call");
  std::string home = Text(call, "home_call");
  // The key whose routes the card shows: the call's, or its home call's.
  std::string key = home.empty() ? asked : home;
  std::string named = Text(call, "reference_call");
  ordered_json card =
      Element("section", "card", {Element("h2", "", {named.empty() ? asked : named})});
  if (!named.empty())
    card["children"].push_back(Element("p", "note", {"Cards sent via " + named + ":"}));
  if (!home.empty()) {
    card["children"].push_back(Element(
        "p", "note", {asked + " is not in the list; the routes of its home call " + home + ":"}));
  }
  const ordered_json& routes = call.at("routes");
  card["children"].push_back(RouteLines(routes));
  // A second pass, so that text files come below the whole route list instead of between its
  // lines.
  for (const ordered_json& route : routes)
    if (Text(route, "meaning") == "text-file")
      card["children"].push_back(TextFileNode(key, route, list));
  // The field must exist even when there is nothing to follow up; an empty list leaves out the
  // heading and the block.
  if (!call.at("follow_ups").empty()) {
    ordered_json follow_ups = {Element("h3", "", {"Routes the entries above refer to"})};
    for (const ordered_json& follow_up : call.at("follow_ups"))
      follow_ups.push_back(FollowUpCard(follow_up));
    card["children"].push_back(Element("div", "follow-ups", std::move(follow_ups)));
  }
  return card;
}

ordered_json NotFoundCard(const ordered_json& call, const ordered_json& nearest) {
  std::string key = Text(call, "call");
  ordered_json card =
      Element("section", "card not-found",
              {Element("h2", "", {key}), Element("p", "", {key + " is not in the list."})});
  // AnswerView passes null when the lookup has no "nearest", and then the card ends after its
  // message.
  if (nearest.is_array() && !nearest.empty()) {
    ordered_json keys = {"Nearest calls: "};
    for (const ordered_json& near : nearest) {
      // The list already holds its introduction, so a size above 1 means a link came before: two
      // keys give introduction, link, ", ", link.
      if (keys.size() > 1) keys.push_back(", ");
      keys.push_back(Link(near.get<std::string>(), {near}));
    }
    card["children"].push_back(Element("p", "", std::move(keys)));
  }
  return card;
}

bool IsViewTag(std::string_view tag) {
  return std::find(std::begin(kViewTags), std::end(kViewTags), tag) != std::end(kViewTags);
}

// Recursive: writes the node's opening tag, its children in order, then the closing tag. A string
// ends the recursion.
void AppendHtml(const ordered_json& node, std::string& html) {
  if (node.is_string()) {
    html += EscapedHtml(node.get<std::string>());
    return;
  }
  std::string tag = Text(node, "tag");
  // The tag is written without escaping, so it must be one of kViewTags by here; the closing tag
  // uses the same replaced name.
  if (!IsViewTag(tag)) tag = "span";
  html += "<" + tag;
  if (std::string class_name = Text(node, "class"); !class_name.empty())
    html += " class=\"" + EscapedHtml(class_name) + "\"";
  if (node.contains("call")) {
    std::string call = Text(node, "call");
    // The href is encoded twice, first for the URI and then for HTML: "A&B/P" gives "A%26B%2FP"
    // there, but "A&amp;B/P" in data-call, which takes only the HTML step.
    html += " href=\"/?call=" + EscapedHtml(UriComponent(call)) + "\" data-call=\"" +
            EscapedHtml(call) + "\"";
  }
  if (node.contains("label"))
    html += " tabindex=\"0\" aria-label=\"" + EscapedHtml(Text(node, "label")) + "\"";
  html += ">";
  // The parser drops one line end right after <pre>: this one, not the text's own.
  if (tag == "pre") html += "\n";
  if (auto children = node.find("children"); children != node.end())
    for (const ordered_json& child : *children) AppendHtml(child, html);
  html += "</" + tag + ">";
}

}  // namespace

// Cards keep the order of "calls". "nearest" belongs to the whole lookup, so each card for a call
// not found shows the same keys.
ViewNodes AnswerView(const ordered_json& lookup, const ServedList& list) {
  ordered_json cards = ordered_json::array();
  for (const ordered_json& call : lookup.at("calls")) {
    cards.push_back(Flag(call, "found")
                        ? FoundCard(call, list)
                        : NotFoundCard(call, lookup.value("nearest", ordered_json())));
  }
  return cards;
}

ViewNodes ErrorView(const std::string& message) {
  // The explicit array keeps the element wrapped: ViewHtml loops over the top level, and over a
  // bare object it would visit the member values instead.
  return ordered_json::array({Element("p", "error", {message})});
}

ViewNodes TextLinksView(const ordered_json& list_document) {
  static constexpr std::pair<std::string_view, std::string_view> kTexts[] = {
      {"HELP", "Help"}, {"KIP", "Columns (KIP)"}, {"DOR", "Columns (DOR)"}};
  const ordered_json& held = list_document.at("text_keys");
  ordered_json links = ordered_json::array();
  for (auto [key, words] : kTexts) {
    // Links follow the order of kTexts, whatever the order in the document, and a key it does not
    // hold is skipped.
    if (std::find(held.begin(), held.end(), key) == held.end()) continue;
    ordered_json link = Link(std::string(key), {words});
    // Replaces the "call-link" class that Link has set.
    link["class"] = "text-link";
    links.push_back(std::move(link));
  }
  return links;
}

std::string ListLine(const ordered_json& list_document) {
  const ordered_json& header = list_document.at("header");
  std::vector<std::string> parts;
  for (size_t index : {0, 2}) {
    // The size is tested first because indexing a const JSON array past its end is undefined.
    if (index < header.size() && !header[index].get<std::string>().empty())
      parts.push_back(header[index].get<std::string>());
  }
  parts.push_back("Issue " + std::to_string(list_document.value("issue", 0)));
  std::string date(TrimTrailingBlanks(TrimLeadingBlanks(Text(list_document, "date"))));
  if (!date.empty()) parts.push_back(date);
  std::string line;
  // No part is empty, so an empty line means the first part. Header ["A", "B", "C"], issue 5 and
  // no date give "A, C, Issue 5".
  for (const std::string& part : parts) line += (line.empty() ? "" : ", ") + part;
  return line;
}

std::string ViewHtml(const ViewNodes& nodes) {
  std::string html;
  for (const ordered_json& node : nodes) AppendHtml(node, html);
  return html;
}

std::string EscapedHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  // One pass over the input, so the "&" of a reference just written is not escaped again: "a<b&c"
  // becomes "a&lt;b&amp;c". Bytes of multibyte UTF-8 characters match no case and pass unchanged.
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string UriComponent(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  // Unsigned, because a negative char would make the shift below index outside kHex. Encoding goes
  // byte by byte, so "é" in UTF-8 becomes "%C3%A9".
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      // High four bits first, then the low four: "/" is 0x2F, which gives "2" and "F".
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

}  // namespace qm::tool
