/*
 * Splits a request target into a raw path and decoded query pairs. The query is cut at "&" and "="
 * before anything is decoded, so an encoded "%26" or "%3D" stays part of its name or value. One
 * broken escape anywhere refuses the whole target.
 */
#include "web/request_target.h"

namespace qm::tool {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> PercentDecoded(std::string_view text, bool query) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      // Both digits must lie within the text: in "ab%4" the "%" is at 2 and 2 + 2 reaches the size
      // 4, so it is refused.
      if (i + 2 >= text.size()) return std::nullopt;
      int high = HexValue(text[i + 1]);
      int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (query && text[i] == '+') {
      decoded += ' ';
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::optional<RequestTarget> ParseRequestTarget(std::string_view target) {
  if (target.empty() || target[0] != '/') return std::nullopt;
  RequestTarget parsed;
  size_t question = target.find('?');
  parsed.RawPath = std::string(target.substr(0, question));
  // Decoded just to find broken escapes; the result is dropped and RawPath stays encoded.
  if (!PercentDecoded(parsed.RawPath)) return std::nullopt;
  if (question == std::string_view::npos) return parsed;
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    // The rest is taken before the pair is looked at, so that skipping an empty pair, as in
    // "a=1&&b=2", still moves on.
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    size_t equals = pair.find('=');
    // Without a "=" the whole pair is the name and the value is empty; with several, the first one
    // splits.
    std::optional<std::string> name = PercentDecoded(pair.substr(0, equals), true);
    std::optional<std::string> value = PercentDecoded(
        equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1), true);
    if (!name || !value) return std::nullopt;
    parsed.Query.emplace_back(std::move(*name), std::move(*value));
  }
  return parsed;
}

std::vector<std::string> RequestTarget::Values(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : Query)
    if (key == name) values.push_back(value);
  return values;
}

std::optional<std::string> RequestTarget::Value(std::string_view name) const {
  for (const auto& [key, value] : Query)
    if (key == name) return value;
  return std::nullopt;
}

}  // namespace qm::tool
