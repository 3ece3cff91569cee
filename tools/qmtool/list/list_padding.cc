/*
 * Encodes the padding entries that stand around a list's keys in the index, and works out from a
 * loaded header whether the builder could have written them and with which issue and CharBias.
 */
#include "list/list_padding.h"

#include <charconv>

#include "datafile/six_bit.h"

namespace qm::tool {
namespace {

constexpr std::string_view kStartText = "START OF LIST";
constexpr std::string_view kEndText = "END OF LIST";

}  // namespace

ListEnds ListEndsFor(int bias, int current_issue) {
  auto record = [&](std::string text) {
    // Blanks fill the text up to the full width of an index record before it is encoded.
    text.resize(IndexTextLength, ' ');
    return EncodeIndexRecord(text, current_issue, bias);
  };
  const std::string start = ListStartKey(bias);
  const std::string end = ListEndKey(bias);
  return {record(start + "=" + std::string(kStartText)),
          record(start + ":=" + std::string(kStartText)), record(end + "=" + std::string(kEndText)),
          record(end + ":=")};
}

std::optional<int> CurrentIssueOf(const HeaderStrings& header) {
  const std::string& element = header[HeaderIssueNumber];
  int issue = -1;
  // Reading stops at the first character that is no digit, so "170x" leaves the end short and is
  // refused; "007" reads whole and falls to the leading-zero test.
  auto [end, error] = std::from_chars(element.data(), element.data() + element.size(), issue);
  if (element.empty() || error != std::errc() || end != element.data() + element.size() ||
      issue < 0 || issue > 255 || (element.size() > 1 && element[0] == '0')) {
    return std::nullopt;
  }
  return issue;
}

std::optional<ListEnds> BuildersEndsIn(const LoadedHeader& header) {
  std::optional<int> issue = CurrentIssueOf(header.Strings);
  if (!issue || header.Faults.contains(HeaderFault::kBiasNotWhole) ||
      header.Bias < LowestBuildBias || header.Bias > HighestBuildBias) {
    return std::nullopt;
  }
  // The bias is whole and from 27 to 32 here, so the cast loses nothing.
  return ListEndsFor(static_cast<int>(header.Bias), *issue);
}

}  // namespace qm::tool
