/*
 * Collects a list's faults in bounded memory and reports them. Add counts each fault but stores
 * only one that could still be listed; KeepFirst sorts and trims the store, and Listed does that
 * on a copy, so reading the faults leaves the collector as it was. ListError carries them in an
 * exception, and both reports use WriteListed for the listed faults and the number left over.
 */
#include "common/list_fault.h"

#include <algorithm>

#include "common/plural.h"
#include "common/printable_text.h"

namespace qm::tool {
namespace {

std::string Joined(const std::string& file, const std::vector<ListFault>& faults) {
  std::string text;
  for (const ListFault& fault : faults) {
    if (!text.empty()) text += '\n';
    text += Located(file, fault.Line, fault.Message);
  }
  return text;
}

void WriteListed(const std::string& file, const ListFaults& faults, std::string_view before,
                 std::string_view one_more, std::string_view more, std::ostream& out) {
  std::vector<ListFault> listed = faults.Listed();
  for (const ListFault& fault : listed)
    out << Located(file, fault.Line, std::string(before) + fault.Message) << "\n";
  if (size_t rest = faults.Count() - listed.size(); rest > 0)
    out << Located(file, 0, Counted(rest, one_more, more) + ", not listed") << "\n";
}

}  // namespace

void ListFaults::Add(int line, std::string message) {
  // Taken before the check below, so unlisted faults are counted too. The number also breaks ties
  // within a line, as std::sort does not keep equal elements in order.
  size_t order = count_++;
  if (!Lists(line)) return;
  kept_.push_back({line, order, std::move(message)});
  // Trimming waits until 200 are stored and goes back to 100, so at least 100 faults are stored
  // between two sorts made here.
  if (kept_.size() >= 2 * kMostListed) KeepFirst();
}

void ListFaults::Add(const ListFaults& faults) {
  std::vector<ListFault> listed = faults.Listed();
  for (ListFault& fault : listed) Add(fault.Line, std::move(fault.Message));
  // The loop has already counted the listed faults. If the other list counted 250 and lists 100,
  // the loop adds 100 and this adds the other 150.
  count_ += faults.Count() - listed.size();
}

// Sorting a bounded number of faults now and then keeps the cost of each fault constant.
void ListFaults::KeepFirst() {
  std::sort(kept_.begin(), kept_.end(), [](const Found& a, const Found& b) {
    return a.Line != b.Line ? a.Line < b.Line : a.Order < b.Order;
  });
  // Up to the limit nothing is dropped, so no cut-off line may be set: a fault at a later line can
  // still be listed.
  if (kept_.size() <= kMostListed) return;
  kept_.resize(kMostListed);
  // A later fault at the last line kept comes after it, and so after the first kMostListed.
  listed_below_ = kept_.back().Line;
  dropped_ = true;
}

std::vector<ListFault> ListFaults::Listed() const {
  ListFaults sorted = *this;
  sorted.KeepFirst();
  std::vector<ListFault> listed;
  listed.reserve(sorted.kept_.size());
  for (Found& found : sorted.kept_) listed.push_back({found.Line, std::move(found.Message)});
  return listed;
}

ListFaults ListFaults::Prefixed(std::string_view before) const {
  ListFaults prefixed = *this;
  // Only the stored messages change; the count and the cut-off come with the copy.
  for (Found& found : prefixed.kept_) found.Message.insert(0, before);
  return prefixed;
}

std::string Located(const std::string& file, int line, const std::string& message) {
  if (line == 0) return PrintableText(file) + ": " + PrintableText(message);
  return PrintableText(file) + ":" + std::to_string(line) + ": " + PrintableText(message);
}

std::string Quoted(const std::string& text) { return "\"" + PrintableText(text) + "\""; }

ListError::ListError(const std::string& file, int line, const std::string& message)
    : ListError(file, [&] {
        ListFaults faults;
        faults.Add(line, message);
        return faults;
      }()) {}

// The text of what() is built from the listed faults alone, so it stays bounded however many were
// counted.
ListError::ListError(const std::string& file, const ListFaults& faults)
    : std::runtime_error(Joined(file, faults.Listed())), file_(file), faults_(faults) {}

// The copy keeps its what() text; speaker and outcome show only in ReportListError.
ListError ListError::ClosedBy(std::string speaker, std::string outcome) const {
  ListError closed = *this;
  closed.speaker_ = std::move(speaker);
  closed.outcome_ = std::move(outcome);
  return closed;
}

ListError ListError::NothingWritten(const std::string& hint) const {
  return ClosedBy(file_, ", nothing written" + hint);
}

void ReportListError(const ListError& error, std::ostream& out) {
  WriteListed(error.File(), error.Faults(), "", "more error", "more errors", out);
  std::string count = Counted(error.Count(), "error", "errors") + error.Outcome();
  out << (error.Speaker().empty() ? PrintableText(count) : Located(error.Speaker(), 0, count))
      << "\n";
}

void ReportLeftOut(const std::string& file, const ListFaults& faults, std::ostream& out) {
  WriteListed(file, faults, "left out: ", "more line left out", "more lines left out", out);
}

}  // namespace qm::tool
