/*
 * Finds the keys whose routes name one call, and prints them. FindManagedBy goes through the index
 * once, asks NamingOf about the routes it meets and sorts the matches into managed keys and
 * NOT-via warnings. Along the way it notes whether the starred reference was named and whether it
 * was met as a key, which together tell if it is missing. PrintManagedBy lays out both lists
 * through PrintKeys.
 */
#include "readers/managed_by.h"

#include <algorithm>

#include "base/code_page.h"
#include "base/text.h"
#include "list/builder.h"
#include "lookup/index_scan.h"
#include "readers/route_words.h"

namespace qm::tool {
namespace {

// How `route` names `call`, if it does.
std::optional<Naming> NamingOf(const Route& route, const std::string& call) {
  switch (route.Meaning) {
    case RouteMeaning::kNotVia:
      if (route.Call == call) return Naming::kNotVia;
      return std::nullopt;
    case RouteMeaning::kHomeCall:
      if (route.Call == call) return Naming::kHomeCall;
      return std::nullopt;
    case RouteMeaning::kTextFile:
      return std::nullopt;
    case RouteMeaning::kVia:
    case RouteMeaning::kPirate:
    case RouteMeaning::kCallbook:
    case RouteMeaning::kFreeText:
      break;
  }
  // Tested before the manager: a route to *W2MGR can also be a via route that shows W2MGR, and it
  // has to count as a reference.
  if (route.FollowUp == "*" + call) return Naming::kReference;
  if (route.Meaning == RouteMeaning::kVia && route.CallAlone && route.Call == call)
    return Naming::kManager;
  return std::nullopt;
}

void PrintKeys(const std::vector<ManagedKey>& keys, std::string& out) {
  size_t width = 0;
  for (const ManagedKey& key : keys) width = std::max(width, key.Key.size());
  for (const ManagedKey& key : keys) {
    std::string name = Cp437ToUtf8(key.Key);
    // resize counts bytes and would cut a longer string; the max keeps a name whole when its UTF-8
    // form has more bytes than the widest key.
    name.resize(std::max(name.size(), width), ' ');
    for (const NamingRoute& naming : key.Routes) {
      std::string how(NamingName(naming.How));
      // 9 is the length of "reference", the longest of the naming words.
      how.resize(9, ' ');
      out += name + "  " + IssueColumns(naming.Route) + "  " + how + "  " +
             Cp437ToUtf8(ReaderText(naming.Route)) + "\n";
    }
  }
}

}  // namespace

std::string_view NamingName(Naming naming) {
  switch (naming) {
    case Naming::kManager:
      return "manager";
    case Naming::kReference:
      return "reference";
    case Naming::kHomeCall:
      return "home";
    case Naming::kNotVia:
      return "not-via";
  }
  return "manager";
}

ManagedBy FindManagedBy(const RouteData& data, const std::string& call) {
  ManagedBy managed;
  // NamingOf compares exactly, so the case is settled once here.
  managed.Call = UpperCase(call);
  int bias = static_cast<int>(data.Issue.Bias);
  const std::string reference = "*" + managed.Call;
  bool referenced = false;
  bool reference_listed = false;
  ForEachKey(data, [&](const ScannedKey& key) {
    if (IsListEndKey(key.Key, bias)) return;
    reference_listed = reference_listed || key.Key == reference;
    // A key can have both routes to the call and NOT-via routes for it; it then enters both lists,
    // each time with only the routes that belong there.
    ManagedKey naming{key.Key, {}};
    ManagedKey warning{key.Key, {}};
    for (const Route& route : key.Routes) {
      std::optional<Naming> how = NamingOf(route, managed.Call);
      if (!how) continue;
      referenced = referenced || *how == Naming::kReference;
      (*how == Naming::kNotVia ? warning : naming).Routes.push_back({*how, route});
    }
    if (!naming.Routes.empty()) managed.Keys.push_back(std::move(naming));
    if (!warning.Routes.empty()) managed.NotVia.push_back(std::move(warning));
  });
  // The scan has met every key, the reference's own among them if the list has it.
  managed.ReferenceMissing = referenced && !reference_listed;
  return managed;
}

std::string PrintManagedBy(const ManagedBy& managed) {
  std::string out;
  PrintKeys(managed.Keys, out);
  if (managed.ReferenceMissing)
    out += "reference *" + Cp437ToUtf8(managed.Call) + " is not in the list\n";
  if (!managed.NotVia.empty()) {
    // The empty line only separates; when there are just warnings, the text begins with their
    // heading.
    if (!out.empty()) out += "\n";
    out += "NOT via " + Cp437ToUtf8(managed.Call) + ":\n";
    PrintKeys(managed.NotVia, out);
  }
  return out;
}

}  // namespace qm::tool
