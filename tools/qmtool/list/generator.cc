/*
 * Makes a route list text from a seed. Generator collects the routes in keys_, a sorted map from
 * key to route lines, and prints them at the end. Managers, references and addresses are made
 * first because station routes pick from them. The keys must all be in place before it is decided
 * which can take further routes, and only then are continuations added until there is one route
 * for each index record. The random draws come from one SeededRandom, so adding, dropping or
 * moving a draw changes the list from there on.
 */
#include "list/generator.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "datafile/layout.h"
#include "list/seeded_random.h"

namespace qm::tool {
namespace {

constexpr std::array<std::string_view, 80> kPrefixes = {
    "3A",  "3B8", "3D2", "4L",  "4X", "5B4", "5H",  "5R8",  "5Z4", "6W",  "7Q",  "8P",
    "9G",  "9J",  "9M2", "9Y4", "A4", "A6",  "A7",  "C3",   "C6A", "CE",  "CN",  "CT3",
    "CX",  "D2",  "DL",  "DU",  "E5", "EA8", "EI",  "EX",   "FO",  "FR",  "FY",  "HB9",
    "HC8", "HK",  "HL",  "HS",  "J3", "J8",  "JA",  "JY",   "KH0", "KH6", "KL7", "KP4",
    "LU",  "OA",  "OD5", "OH0", "OX", "OY",  "P4",  "PJ2",  "PY",  "S7",  "SV9", "T7",
    "TF",  "TI",  "TR",  "UA0", "V5", "V8",  "VK9", "VP2E", "VP8", "VU",  "XE",  "YB",
    "YI",  "YJ",  "Z3",  "ZD7", "ZL", "ZS",  "3W",  "XW"};
constexpr std::array<std::string_view, 16> kManagerPrefixes = {
    "W", "K", "N", "AA", "WA", "KB", "DL", "DJ", "G", "I", "EA", "OH", "ON", "SP", "JA", "VE"};
constexpr std::array<std::string_view, 10> kPortables = {"/P", "/M", "/MM", "/QRP", "/A",
                                                         "/1", "/2", "/5",  "/7",   "/9"};
constexpr std::array<std::string_view, 12> kPlainRoutes = {
    "BUREAU", "DIRECT", "DIRECT ONLY", "NO QSL", "H",           "VIA BUREAU",
    "SASE",   "2 IRC",  "H",           "H",      "QSL BY MAIL", "NO BUREAU"};
constexpr std::array<std::string_view, 6> kTextRoutes = {
    "via bureau or direct, SASE please",         "direct with two IRCs, no bureau",
    "cards for 2020 and later by mail only",     "home call, bureau preferred",
    "expedition cards: see the team's web page", "only with a self-addressed envelope"};
constexpr std::array<std::string_view, 12> kStreets = {
    "MAIN ST", "HILL RD", "LAKE AVE", "PARK LN",  "OAK DR",   "RIVER RD",
    "MILL ST", "BAY RD",  "ELM ST",   "PINE AVE", "CEDAR CT", "STATION RD"};
constexpr std::array<std::string_view, 12> kTowns = {
    "NORTHVILLE", "EASTON",   "WESTBURY",  "SOUTHPORT", "MIDDLETON", "NEWFIELD",
    "OLDHAM",     "FAIRVIEW", "BROOKSIDE", "KINGSTON",  "ASHFORD",   "GREENWOOD"};

// The oldest issue that a route or a date line can name. Issue and Text both go by it, so each
// issue drawn has its date.
constexpr int kOldestIssue = 150;
constexpr int kManagerCount = 420;
constexpr int kAddressCount = 700;

std::string Letters(SeededRandom& random, int count) {
  std::string letters;
  for (int k = 0; k < count; ++k) letters.push_back(static_cast<char>('A' + random.Below(26)));
  return letters;
}

// A prefix that already ends in a digit gets no second one: HB9 gives HB9 and one to three
// letters, DL gives DL, a digit and the letters. Each call thus holds a digit and cannot equal
// HELP, KIP or DOR.
std::string Callsign(SeededRandom& random, std::string_view prefix) {
  std::string call(prefix);
  if (call.back() < '0' || call.back() > '9')
    call.push_back(static_cast<char>('0' + random.Below(10)));
  return call + Letters(random, 1 + random.Below(3));
}

std::string Address(SeededRandom& random) {
  if (random.Chance(30)) {
    return "P.O. BOX " + std::to_string(10 + random.Below(9990)) + ", " +
           std::string(random.Pick(kTowns)) + ", " + Letters(random, 2) + " " +
           std::to_string(10000 + random.Below(89999));
  }
  return std::to_string(1 + random.Below(999)) + " " + std::string(random.Pick(kStreets)) + ", " +
         std::string(random.Pick(kTowns)) + " " + std::to_string(1000 + random.Below(8999));
}

// The dates of the issues, one a month back from the current one.
std::string Date(int issue) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  // Months counted from January of year 0, with the current issue at December 26. That is 323: 323
  // % 12 is 11, DEC, and 323 / 12 is 26. Twenty issues earlier is 303, which gives APR 25.
  int months = 26 * 12 + 11 - (ServedIssue - issue);
  return "15 " + std::string(kMonths[static_cast<size_t>(months % 12)]) + " " +
         std::to_string(months / 12);
}

// What the list says under one key. Each line begins with a blank, so that key and line joined
// make a line of the list.
struct KeyRoutes {
  std::vector<std::string> Lines;  // the route lines of the key, first one first
  bool Fixed = false;              // takes no further routes
};

class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  std::string Generate() {
    MakeManagers();
    MakeStations();
    AddHelpEntries();
    MarkKeysWithoutRoomForContinuations();
    FillTheIndex();
    return Text();
  }

 private:
  std::string Issue() {
    // Gives kOldestIssue up to the issue before ServedIssue, never the current one.
    return " issue " + std::to_string(kOldestIssue + random_.Below(ServedIssue - kOldestIssue));
  }

  // The route of a station: a manager, a reference to one, its home call, a plain word, an
  // address or a sentence.
  std::string StationRoute(bool continuation) {
    // The limits below split the roll into bands: 0 to 44 is a manager, 45 to 59 a reference, 60
    // to 71 a plain word, and so on up to 97 to 99, a manager with OR H.
    int roll = random_.Below(100);
    // A first route states no issue and draws nothing here, since the && stops at continuation.
    std::string issue = continuation && random_.Chance(60) ? Issue() : "";
    if (roll < 45)
      return issue + " via " + managers_[static_cast<size_t>(random_.Below(kManagerCount))];
    if (roll < 60) {
      return issue + " via *" +
             referenced_[static_cast<size_t>(random_.Below(static_cast<int>(referenced_.size())))];
    }
    if (roll < 72) return issue + " via " + std::string(random_.Pick(kPlainRoutes));
    if (roll < 82)
      return issue + " via " + addresses_[static_cast<size_t>(random_.Below(kAddressCount))];
    if (roll < 86) return issue + " via " + std::string(random_.Pick(kTextRoutes));
    if (roll < 92) {
      return issue + " not " + managers_[static_cast<size_t>(random_.Below(kManagerCount))];
    }
    if (roll < 96) return issue + " via CALLBOOK(" + std::to_string(90 + random_.Below(10)) + "CB)";
    if (roll < 97) return issue + " via PIRATE";
    return issue + " via " + managers_[static_cast<size_t>(random_.Below(kManagerCount))] + " OR H";
  }

  void MakeManagers() {
    std::set<std::string> seen;
    while (static_cast<int>(managers_.size()) < kManagerCount) {
      std::string call = Callsign(random_, random_.Pick(kManagerPrefixes));
      // A call drawn twice is kept once, so the loop runs until there are 420 different ones.
      if (seen.insert(call).second) managers_.push_back(call);
    }
    for (int k = 0; k < kAddressCount; ++k) addresses_.push_back(Address(random_));
    // A third of the managers have an entry of their own that references lead to, and a few of
    // those hand on to another manager, so references form chains.
    for (size_t k = 0; k < managers_.size(); k += 3) referenced_.push_back(managers_[k]);
    // Of the 420 managers 140 are referenced. Entries 9, 19 and so on up to 129 hand on to the
    // next one; 139 is the last and gets an address. The entry after one that hands on has an
    // address, so a chain ends there.
    for (size_t k = 0; k < referenced_.size(); ++k) {
      std::string route =
          k % 10 == 9 && k + 1 < referenced_.size()
              ? " via *" + referenced_[k + 1]
              : " via " + addresses_[static_cast<size_t>(random_.Below(kAddressCount))];
      keys_["*" + referenced_[k]].Lines.push_back(route);
    }
  }

  void MakeStations() {
    // The count includes the 140 reference keys. A call drawn again finds its routes filled and
    // gets no second one, so after the loop each key has exactly one route.
    while (keys_.size() < 16400) {
      std::string call = Callsign(random_, random_.Pick(kPrefixes));
      if (random_.Chance(8)) call += random_.Pick(kPortables);
      KeyRoutes& routes = keys_[call];
      if (routes.Lines.empty()) routes.Lines.push_back(StationRoute(false));
    }
  }

  void AddHelpEntries() {
    for (std::string_view key : {"HELP", "KIP", "DOR"}) {
      KeyRoutes routes;
      routes.Lines.push_back(" file " + std::string(key) + ".TXT");
      routes.Fixed = true;
      keys_[std::string(key)] = routes;
    }
  }

  // A key such as K1ABC/P or K1ABC0 sorts between K1ABC and K1ABC:, so K1ABC keeps one route;
  // so does the first key, since display shows one entry on the first index record.
  void MarkKeysWithoutRoomForContinuations() {
    keys_.begin()->second.Fixed = true;
    for (auto it = keys_.begin(); it != keys_.end(); ++it) {
      auto next = std::next(it);
      // The map is sorted, so looking at the next key is enough. ':' follows '9' in ASCII: K1ABC/P
      // and K1ABC0 are below K1ABC: and fix K1ABC, while K1ABCD is above it and does not.
      if (next != keys_.end() && next->first < it->first + ":") it->second.Fixed = true;
    }
  }

  void FillTheIndex() {
    // The pointers stay good because no key is added to the map or removed from it here.
    std::vector<KeyRoutes*> open;
    for (auto& [key, routes] : keys_) {
      if (!routes.Fixed) open.push_back(&routes);
    }
    // One route a key so far: 16400 keys and the three help entries make 16403 records, so 3956
    // continuations are needed to reach 20359.
    auto records = static_cast<RecordNumber>(keys_.size());
    while (records < IndexRecordCount) {
      KeyRoutes& routes = *open[static_cast<size_t>(random_.Below(static_cast<int>(open.size())))];
      // An open key can take three routes beyond its first. The loop ends only if the open keys
      // together have room for what is needed.
      if (routes.Lines.size() >= 4) continue;
      // A route that repeats one of the key would show twice.
      std::string route = StationRoute(true);
      if (std::find(routes.Lines.begin(), routes.Lines.end(), route) != routes.Lines.end())
        continue;
      routes.Lines.push_back(route);
      ++records;
    }
  }

  std::string Text() {
    std::string text =
        "# A synthetic route list, made by qmtool generate: every callsign, manager and address\n"
        "# in it is invented.\n"
        "header 1 = QSL Route List (generated)\n"
        "header 3 = Synthetic routes\n";
    for (int issue = ServedIssue; issue >= kOldestIssue; --issue) {
      text += "date " + std::to_string(issue) + " = " + Date(issue) + "\n";
    }
    for (const auto& [key, routes] : keys_) {
      for (const std::string& line : routes.Lines) text += key + line + "\n";
    }
    return text;
  }

  SeededRandom random_;
  std::vector<std::string> managers_;
  std::vector<std::string> referenced_;
  std::vector<std::string> addresses_;
  std::map<std::string, KeyRoutes> keys_;
};

}  // namespace

std::string GenerateRouteList(uint32_t seed) { return Generator(seed).Generate(); }

}  // namespace qm::tool
