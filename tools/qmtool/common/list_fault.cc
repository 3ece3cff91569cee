/*
 * Formats faults as located messages and gathers them into one exception. Both the text of what()
 * and the stored faults pass through InLineOrder, so they agree in order.
 */
#include "common/list_fault.h"

#include <algorithm>

#include "common/printable_text.h"

namespace qm::tool {
namespace {

std::vector<ListFault> InLineOrder(std::vector<ListFault> faults) {
  std::stable_sort(faults.begin(), faults.end(),
                   [](const ListFault& a, const ListFault& b) { return a.Line < b.Line; });
  return faults;
}

std::string Joined(const std::string& file, const std::vector<ListFault>& faults) {
  std::string text;
  for (const ListFault& fault : faults) {
    if (!text.empty()) text += '\n';
    text += Located(file, fault.Line, fault.Message);
  }
  return text;
}

}  // namespace

std::string Located(const std::string& file, int line, const std::string& message) {
  if (line == 0) return PrintableText(file) + ": " + PrintableText(message);
  return PrintableText(file) + ":" + std::to_string(line) + ": " + PrintableText(message);
}

std::string Quoted(const std::string& text) { return "\"" + PrintableText(text) + "\""; }

ListError::ListError(const std::string& file, int line, const std::string& message)
    : ListError(file, {ListFault{line, message}}) {}

ListError::ListError(const std::string& file, std::vector<ListFault> faults)
    : std::runtime_error(Joined(file, InLineOrder(faults))),
      file_(file),
      faults_(InLineOrder(std::move(faults))) {}

}  // namespace qm::tool
