/*
 * Finds the keys of a route list that lead to one call, and prints them. FindManagedBy walks the
 * keys and asks NamingOf about their routes; NOT-via matches go into a list of their own, so one
 * key can stand in both. Only when some route names the call by reference does it search for that
 * reference's entry, and PrintManagedBy reports the entry if it is missing.
 */
#include "managed_by.h"

#include <algorithm>

#include "base/text.h"
#include "builder.h"
#include "console/code_page.h"
#include "route_source.h"

namespace qm::tool {
namespace {

// How `route` of `key` names `call`, if it does.
std::optional<Naming> NamingOf(const std::string& key, const ShownRoute& route,
                               const std::string& call) {
  switch (route.Kind) {
    case ShownKind::kNotVia:
      if (route.Text == call) return Naming::kNotVia;
      return std::nullopt;
    // A home route is matched by the home call of its key; its text is not compared.
    case ShownKind::kHome:
      if (HomeCallOf(key) == call) return Naming::kHomeCall;
      return std::nullopt;
    case ShownKind::kFile:
      return std::nullopt;
    case ShownKind::kVia:
    case ShownKind::kText:
      break;
  }
  // The reference is tested before the text, so a route that matches by both counts as kReference,
  // which is what makes FindManagedBy look for the entry.
  if (route.Reference == "*" + call) return Naming::kReference;
  if (route.Kind == ShownKind::kVia && route.Text == call) return Naming::kManager;
  return std::nullopt;
}

void PrintKeys(const std::vector<ManagedKey>& keys, std::string& out) {
  size_t width = 0;
  for (const ManagedKey& key : keys) width = std::max(width, key.Key.size());
  for (const ManagedKey& key : keys) {
    std::string name = Cp437ToUtf8(key.Key);
    // The width is counted before conversion; taking the larger size keeps a name that grew in
    // UTF-8 from being cut.
    name.resize(std::max(name.size(), width), ' ');
    for (const NamingRoute& naming : key.Routes) {
      std::string how(NamingName(naming.How));
      // "reference", the longest name, has nine letters, so none is cut.
      how.resize(9, ' ');
      out += name + "  " + IssueColumns(naming.Route) + "  " + how + "  " +
             Cp437ToUtf8(naming.Route.Text) + "\n";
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
  managed.Call = UpperCase(call);
  int bias = static_cast<int>(data.Issue.Bias);
  bool referenced = false;
  ForEachKey(data, [&](const std::string& key, const std::vector<ShownRoute>& routes) {
    if (IsListEndKey(key, bias)) return;
    ManagedKey naming{key, {}};
    ManagedKey warning{key, {}};
    for (const ShownRoute& route : routes) {
      std::optional<Naming> how = NamingOf(key, route, managed.Call);
      if (!how) continue;
      referenced = referenced || *how == Naming::kReference;
      (*how == Naming::kNotVia ? warning : naming).Routes.push_back({*how, route});
    }
    if (!naming.Routes.empty()) managed.Keys.push_back(std::move(naming));
    if (!warning.Routes.empty()) managed.NotVia.push_back(std::move(warning));
  });
  if (referenced) managed.ReferenceMissing = !RouteWalk(data).Search("*" + managed.Call);
  return managed;
}

std::string PrintManagedBy(const ManagedBy& managed) {
  std::string out;
  PrintKeys(managed.Keys, out);
  if (managed.ReferenceMissing)
    out += "reference *" + Cp437ToUtf8(managed.Call) + " is not in the list\n";
  if (!managed.NotVia.empty()) {
    // The blank line parts two blocks; when no route names the call, the NOT-via block stands
    // first and needs none.
    if (!out.empty()) out += "\n";
    out += "NOT via " + Cp437ToUtf8(managed.Call) + ":\n";
    PrintKeys(managed.NotVia, out);
  }
  return out;
}

}  // namespace qm::tool
