#include "managed_by.h"

#include <algorithm>

#include "base/code_page.h"
#include "base/text.h"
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
    case ShownKind::kHome:
      if (HomeCallOf(key) == call) return Naming::kHomeCall;
      return std::nullopt;
    case ShownKind::kFile:
      return std::nullopt;
    case ShownKind::kVia:
    case ShownKind::kText:
      break;
  }
  if (route.Reference == "*" + call) return Naming::kReference;
  if (route.Kind == ShownKind::kVia && route.Text == call) return Naming::kManager;
  return std::nullopt;
}

void PrintKeys(const std::vector<ManagedKey>& keys, std::string& out) {
  size_t width = 0;
  for (const ManagedKey& key : keys) width = std::max(width, key.Key.size());
  for (const ManagedKey& key : keys) {
    std::string name = Cp437ToUtf8(key.Key);
    name.resize(std::max(name.size(), width), ' ');
    for (const NamingRoute& naming : key.Routes) {
      std::string how(NamingName(naming.How));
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
  ForEachKey(data, [&managed](const std::string& key, const std::vector<ShownRoute>& routes) {
    ManagedKey naming{key, {}};
    ManagedKey warning{key, {}};
    for (const ShownRoute& route : routes) {
      std::optional<Naming> how = NamingOf(key, route, managed.Call);
      if (!how) continue;
      (*how == Naming::kNotVia ? warning : naming).Routes.push_back({*how, route});
    }
    if (!naming.Routes.empty()) managed.Keys.push_back(std::move(naming));
    if (!warning.Routes.empty()) managed.NotVia.push_back(std::move(warning));
  });
  return managed;
}

std::string PrintManagedBy(const ManagedBy& managed) {
  std::string out;
  PrintKeys(managed.Keys, out);
  if (!managed.NotVia.empty()) {
    if (!out.empty()) out += "\n";
    out += "NOT via " + Cp437ToUtf8(managed.Call) + ":\n";
    PrintKeys(managed.NotVia, out);
  }
  return out;
}

}  // namespace qm::tool
