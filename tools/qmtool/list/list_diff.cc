#include "list/list_diff.h"

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <tuple>

#include "base/code_page.h"
#include "base/text.h"
#include "common/csv_field.h"
#include "common/plural.h"
#include "list/builder.h"
#include "readers/json_output.h"
#include "readers/route_words.h"

namespace qm::tool {
namespace {

using nlohmann::ordered_json;

// What a route says, as the lookup layer reads it: its meaning, the call it names, the words
// that only a text carries, the reference it follows, and the date of its issue.
struct RouteSays {
  RouteMeaning Meaning;
  std::string Call;
  bool CallAlone;
  std::string CallbookYear;
  std::string Reference;
  std::string Text;
  std::string Date;

  auto operator<=>(const RouteSays&) const = default;
};

// A route whose meaning is all in its call or its rewrite ("N4DXM", "H", "PIRATE") has no
// words of its own; any other is read as written.
bool SaysWithWords(const Route& route) {
  switch (route.Meaning) {
    case RouteMeaning::kVia:
      return !route.CallAlone;
    case RouteMeaning::kHomeCall:
    case RouteMeaning::kPirate:
      return false;
    case RouteMeaning::kNotVia:
    case RouteMeaning::kCallbook:
    case RouteMeaning::kTextFile:
    case RouteMeaning::kFreeText:
      break;
  }
  return true;
}

// A text file is shown without a heading, so the date of its entry is never seen.
RouteSays SaysOf(const Route& route) {
  return {route.Meaning,
          route.Call,
          route.CallAlone,
          route.CallbookYear,
          route.FollowUp.value_or(""),
          SaysWithWords(route) ? std::string(ReaderText(route)) : std::string(),
          route.Meaning == RouteMeaning::kTextFile ? std::string()
                                                   : std::string(TrimTrailingBlanks(route.Date))};
}

bool SaySame(const std::vector<Route>& before, const std::vector<Route>& after) {
  if (before.size() != after.size()) return false;
  for (size_t k = 0; k < before.size(); ++k) {
    RouteSays was = SaysOf(before[k]);
    RouteSays is = SaysOf(after[k]);
    // A route of the current issue in both is dated as the issue is, whose change is told once.
    if (before[k].Current && after[k].Current) was.Date = is.Date;
    if (was != is) return false;
  }
  return true;
}

std::string_view ChangeName(KeyChange change) {
  switch (change) {
    case KeyChange::kAdded:
      return "added";
    case KeyChange::kRemoved:
      return "removed";
    case KeyChange::kChanged:
      break;
  }
  return "changed";
}

// The renumbering in one line: the common case, every route the same number of issues
// further back, in few words; any other move issue by issue.
std::string RenumberingLine(const std::vector<Renumbering>& moves) {
  int routes = 0;
  std::set<int> shifts;
  for (const Renumbering& move : moves) {
    routes += move.Routes;
    shifts.insert(move.Before - move.After);
  }
  std::string line = "renumbered: " + Counted(static_cast<size_t>(routes), "route", "routes") +
                     " unchanged under other issues of the same dates: ";
  if (shifts.size() == 1) {
    int shift = *shifts.begin();
    return line + "each " + Counted(static_cast<size_t>(std::abs(shift)), "issue", "issues") +
           (shift > 0 ? " further back" : " further forward") + " (issue " +
           std::to_string(moves.front().Before) + " of " + Cp437ToUtf8(moves.front().Date) +
           " is now " + std::to_string(moves.front().After) + ")\n";
  }
  for (size_t k = 0; k < moves.size(); ++k) {
    line += (k == 0 ? "" : ", ") + std::string("issue ") + std::to_string(moves[k].Before) +
            " of " + Cp437ToUtf8(moves[k].Date) + " is now " + std::to_string(moves[k].After);
  }
  return line + "\n";
}

void PrintRoutes(std::string_view side, const std::vector<Route>& routes, std::string& out) {
  for (const Route& route : routes) {
    out += "  " + PaddedWithBlanks(std::string(side), 6) + "  " + IssueColumns(route) + "  " +
           PaddedWithBlanks(std::string(KindName(route)), 7) + "  " +
           Cp437ToUtf8(ReaderText(route)) + "\n";
  }
}

void AppendCsvLine(std::initializer_list<std::string_view> fields, std::string& out) {
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) out += ',';
    first = false;
    AppendCsvField(field, out);
  }
  out += "\r\n";
}

void AppendRouteCsv(const ChangedKey& key, std::string_view side, const Route& route,
                    std::string& out) {
  AppendCsvLine(
      {ChangeName(key.Change), Cp437ToUtf8(key.Key), side, std::to_string(route.Issue),
       Cp437ToUtf8(route.Date), route.Current ? "current" : "older", KindName(route),
       MeaningName(route.Meaning), Cp437ToUtf8(route.Call), Cp437ToUtf8(ReaderText(route))},
      out);
}

ordered_json RoutesJson(const std::vector<Route>& routes) {
  ordered_json json = ordered_json::array();
  for (const Route& route : routes) json.push_back(RouteJson(route));
  return json;
}

}  // namespace

ListIssue ReadListIssue(const RouteData& data) {
  ListIssue issue;
  issue.Header = data.Issue.Header;
  issue.IssueDate = data.Issue.IssueDate;
  int bias = static_cast<int>(data.Issue.Bias);
  ForEachKey(data, [&](const ScannedKey& key) {
    if (!IsListEndKey(key.Key, bias)) issue.Keys.push_back(key);
  });
  return issue;
}

ListDiff CompareIssues(const ListIssue& before, const ListIssue& after) {
  ListDiff diff;
  for (int e = 1; e <= HeaderStringCount; ++e) {
    if (before.Header[e] != after.Header[e])
      diff.Texts.push_back({"header " + std::to_string(e), before.Header[e], after.Header[e]});
  }
  if (before.IssueDate != after.IssueDate)
    diff.Texts.push_back({"issue date", before.IssueDate, after.IssueDate});

  // The keys in index order: bytes compared as unsigned codes, a prefix first, as std::string
  // compares them.
  std::map<std::string, std::pair<const ScannedKey*, const ScannedKey*>> keys;
  for (const ScannedKey& key : before.Keys) keys[key.Key].first = &key;
  for (const ScannedKey& key : after.Keys) keys[key.Key].second = &key;
  std::map<std::string, std::vector<std::string>> naming;  // reference -> keys that name it
  for (const ScannedKey& key : after.Keys) {
    std::set<std::string> named;
    for (const Route& route : key.Routes) {
      if (route.FollowUp && named.insert(*route.FollowUp).second)
        naming[*route.FollowUp].push_back(key.Key);
    }
  }
  std::map<std::tuple<int, int, std::string>, int> moves;
  for (const auto& [name, pair] : keys) {
    const auto& [old_key, new_key] = pair;
    if (old_key && new_key && SaySame(old_key->Routes, new_key->Routes)) {
      for (size_t k = 0; k < old_key->Routes.size(); ++k) {
        const Route& was = old_key->Routes[k];
        const Route& is = new_key->Routes[k];
        if (was.Issue != is.Issue)
          ++moves[{was.Issue, is.Issue, std::string(TrimTrailingBlanks(was.Date))}];
      }
      continue;
    }
    ChangedKey changed;
    changed.Key = name;
    changed.Change = !old_key   ? KeyChange::kAdded
                     : !new_key ? KeyChange::kRemoved
                                : KeyChange::kChanged;
    if (old_key) changed.Before = old_key->Routes;
    if (new_key) changed.After = new_key->Routes;
    if (changed.Change == KeyChange::kChanged && name.starts_with('*')) {
      if (auto found = naming.find(name); found != naming.end()) changed.NamedBy = found->second;
    }
    diff.Keys.push_back(std::move(changed));
  }
  for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
    const auto& [was, is, date] = it->first;
    diff.Renumbered.push_back({was, is, date, it->second});
  }
  return diff;
}

std::string PrintListDiff(const ListDiff& diff) {
  std::string out;
  for (const ChangedText& text : diff.Texts) {
    out += text.Name + ": " + Quoted(Cp437ToUtf8(text.Before)) + " -> " +
           Quoted(Cp437ToUtf8(text.After)) + "\n";
  }
  if (!diff.Renumbered.empty()) out += RenumberingLine(diff.Renumbered);
  size_t counts[3] = {0, 0, 0};
  for (const ChangedKey& key : diff.Keys) {
    ++counts[static_cast<size_t>(key.Change)];
    out += std::string(ChangeName(key.Change)) + " " + Cp437ToUtf8(key.Key) + "\n";
    PrintRoutes("before", key.Before, out);
    PrintRoutes("after", key.After, out);
    if (!key.NamedBy.empty()) {
      out += "  named by";
      for (size_t k = 0; k < key.NamedBy.size(); ++k)
        out += (k == 0 ? " " : ", ") + Cp437ToUtf8(key.NamedBy[k]);
      out += "\n";
    }
  }
  if (!diff.Same()) {
    out += Counted(counts[static_cast<size_t>(KeyChange::kAdded)], "key", "keys") + " added, " +
           std::to_string(counts[static_cast<size_t>(KeyChange::kRemoved)]) + " removed, " +
           std::to_string(counts[static_cast<size_t>(KeyChange::kChanged)]) + " changed\n";
  }
  return out;
}

std::string ListDiffCsv(const ListDiff& diff) {
  std::string out;
  AppendCsvLine(
      {"change", "key", "side", "issue", "date", "current", "kind", "meaning", "call", "text"},
      out);
  for (const ChangedText& text : diff.Texts) {
    AppendCsvLine({"header", text.Name, "before", "", "", "", "", "", "", Cp437ToUtf8(text.Before)},
                  out);
    AppendCsvLine({"header", text.Name, "after", "", "", "", "", "", "", Cp437ToUtf8(text.After)},
                  out);
  }
  for (const Renumbering& move : diff.Renumbered) {
    std::string routes = std::to_string(move.Routes);
    AppendCsvLine({"renumbered", "", "before", std::to_string(move.Before), Cp437ToUtf8(move.Date),
                   "", "", "", "", routes},
                  out);
    AppendCsvLine({"renumbered", "", "after", std::to_string(move.After), Cp437ToUtf8(move.Date),
                   "", "", "", "", routes},
                  out);
  }
  for (const ChangedKey& key : diff.Keys) {
    for (const Route& route : key.Before) AppendRouteCsv(key, "before", route, out);
    for (const Route& route : key.After) AppendRouteCsv(key, "after", route, out);
  }
  return out;
}

std::string ListDiffJson(const ListDiff& diff) {
  ordered_json json;
  json["same"] = diff.Same();
  ordered_json texts = ordered_json::array();
  for (const ChangedText& text : diff.Texts) {
    texts.push_back({{"name", text.Name},
                     {"before", Cp437ToUtf8(text.Before)},
                     {"after", Cp437ToUtf8(text.After)}});
  }
  json["texts"] = std::move(texts);
  ordered_json renumbered = ordered_json::array();
  for (const Renumbering& move : diff.Renumbered) {
    renumbered.push_back({{"before", move.Before},
                          {"after", move.After},
                          {"date", Cp437ToUtf8(move.Date)},
                          {"routes", move.Routes}});
  }
  json["renumbered"] = std::move(renumbered);
  ordered_json keys = ordered_json::array();
  for (const ChangedKey& key : diff.Keys) {
    ordered_json named_by = ordered_json::array();
    for (const std::string& name : key.NamedBy) named_by.push_back(Cp437ToUtf8(name));
    keys.push_back({{"key", Cp437ToUtf8(key.Key)},
                    {"change", ChangeName(key.Change)},
                    {"before", RoutesJson(key.Before)},
                    {"after", RoutesJson(key.After)},
                    {"named_by", std::move(named_by)}});
  }
  json["keys"] = std::move(keys);
  return json.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace qm::tool
