#include "route_source.h"

#include "base/text.h"
#include "datafile/record_view.h"
#include "lookup/display.h"
#include "lookup/resolve.h"
#include "lookup/search.h"

namespace qm::tool {
namespace {

// The reference qm170 would push for `route_text`, cut as its follow-up stack cuts it.
std::string ReferenceIn(const std::string& route_text) {
  size_t star = route_text.find('*');
  if (star == std::string::npos) return "";
  FollowUpStack cut;
  cut.PushFollowUp(route_text.substr(star));
  return cut.Pop();
}

// The entries of the key in `state.CurrentEntry`, from `state.CurrentRecord` on, as qm170's
// display walks them: up to a change of key, a text file entry, or an end of the index.
std::vector<ShownRoute> WalkKey(const RouteData& data, const std::string& key, LookupState& state) {
  std::vector<ShownRoute> routes;
  bool continuation = false;
  while (key == state.CurrentEntry.EntryKey) {
    const IndexEntry& entry = state.CurrentEntry;
    ShownRoute route;
    route.Issue = entry.EntryIssue;
    route.Current = entry.EntryIssueText == data.issue.IssueNumber;
    route.Continuation = continuation;
    {
      CallView view(data.files, data.issue.DataFilePath);
      auto cell = view.Read(CallCellBase + entry.EntryIssue);
      route.Date.assign(cell.begin(), cell.end());
    }
    ResolveRoute(data, state);
    bool text_file = entry.EntryKind == "?";
    std::string text = text_file ? state.RouteText : RewriteRoute(state.RouteText);
    if (!text_file) route.Reference = ReferenceIn(text);
    if (!text.empty() && text.front() == '*') text.erase(0, 1);
    route.Text = TrimTrailingBlanks(text);
    route.Kind = KindOf(entry.EntryKind == "@", text_file, route.Text);
    routes.push_back(std::move(route));
    if (text_file) break;
    if (state.CurrentRecord >= LastIndexRecord || state.CurrentRecord <= FirstIndexRecord) break;
    IndexView view(data.files, data.issue.DataFilePath);
    ++state.CurrentRecord;
    state.CurrentEntry = DecodeIndexRecord(view.Read(state.CurrentRecord), data.issue.Bias);
    std::string& next_key = state.CurrentEntry.EntryKey;
    continuation = !next_key.empty() && next_key.back() == ':';
    if (continuation) next_key.pop_back();
  }
  return routes;
}

}  // namespace

std::optional<std::vector<ShownRoute>> RoutesOfKey(const RouteData& data, const std::string& key,
                                                   LookupState& state) {
  SearchIndex(data, key, state);
  if (state.NotFound) return std::nullopt;
  return WalkKey(data, key, state);
}

void ForEachKey(const RouteData& data, const KeyVisitor& visit) {
  LookupState state;
  IndexView view(data.files, data.issue.DataFilePath);
  auto read = [&](RecordNumber record) {
    state.CurrentRecord = record;
    state.CurrentEntry = DecodeIndexRecord(view.Read(record), data.issue.Bias);
  };
  read(FirstIndexRecord);
  for (;;) {
    std::string key = state.CurrentEntry.EntryKey;
    RecordNumber start = state.CurrentRecord;
    std::vector<ShownRoute> routes = WalkKey(data, key, state);
    visit(key, routes);
    // The walk stops on the next key's first entry, unless a text file entry or an end of the
    // index stopped it first; the entries of the key it left unshown are passed over.
    bool on_next_key = state.CurrentRecord > start && state.CurrentEntry.EntryKey != key;
    if (!on_next_key) {
      if (state.CurrentRecord >= LastIndexRecord) return;
      read(state.CurrentRecord + 1);
      while (state.CurrentEntry.EntryKey == key + ":" && state.CurrentRecord < LastIndexRecord)
        read(state.CurrentRecord + 1);
      if (state.CurrentEntry.EntryKey == key + ":") return;
    }
  }
}

}  // namespace qm::tool
