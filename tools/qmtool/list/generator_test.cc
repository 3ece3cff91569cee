/*
 * Checks the synthetic list as text, as a built file and as parsed routes. The list of seed 1 and
 * its data file are made on first use and shared by the tests, which must therefore only read
 * them.
 */
#include "list/generator.h"

#include <gtest/gtest.h>

#include <set>

#include "datafile/memory_file_system.h"
#include "list/builder.h"
#include "list/check.h"
#include "list/dump.h"
#include "support/check_problems.h"
#include "support/fnv_digest_of.h"

namespace qm::tool {
namespace {

const std::string kPath = "QM170.OVL";

// The full-size list is built once for the whole test binary.
const std::string& GeneratedList() {
  // A local static is initialized at the first call, so a run that filters these tests out does
  // not pay for it.
  static const std::string text = GenerateRouteList(1);
  return text;
}
const std::vector<uint8_t>& GeneratedFile() {
  static const std::vector<uint8_t> bytes = BuildDataFile(ParseRouteList(GeneratedList(), "gen"));
  return bytes;
}

// The same seed gives the same list, and the same file, on every machine: the digests were
// computed once and are written here.
TEST(GeneratorTest, SameSeedSameListOtherSeedOtherList) {
  // A change to the generator's text breaks both digests; a change to the builder's bytes alone
  // breaks the second.
  EXPECT_EQ(FnvDigestOf(GeneratedList()), 14130303936497513896ULL);
  EXPECT_EQ(FnvDigestOf(GeneratedFile()), 749513655623726754ULL);
  EXPECT_NE(GenerateRouteList(2), GeneratedList());
}

TEST(GeneratorTest, FillsTheIndexWithASoundFileThatRoundTrips) {
  MemoryFileSystem files;
  files.Add(kPath, GeneratedFile());
  EXPECT_EQ(CheckDataFile(files, kPath), std::vector<std::string>{});
  RouteList dumped = DumpDataFile(files, kPath);
  // Dump leaves out the builder's end entries, so a full count shows that routes take up the whole
  // index.
  EXPECT_EQ(dumped.Routes.size(), static_cast<size_t>(IndexRecordCount));
  EXPECT_EQ(BuildDataFile(ParseRouteList(PrintRouteList(dumped), "dumped")), GeneratedFile());
}

TEST(GeneratorTest, HoldsOlderIssuesAndReferencesThatLeadSomewhere) {
  RouteList list = ParseRouteList(GeneratedList(), "gen");
  std::set<std::string> keys;
  std::set<std::string> prefixes;
  int older = 0;
  for (const ListedRoute& route : list.Routes) {
    keys.insert(route.Key);
    prefixes.insert(route.Key.substr(0, 2));
    older += route.Issue.has_value();
  }
  int references = 0;
  // A second pass, since a reference may name a key that stands further down the list.
  for (const ListedRoute& route : list.Routes) {
    size_t star = route.Text.find('*');
    if (star == std::string::npos) continue;
    ++references;
    // For "SEE *W2XYZ NOW" the star is at 4 and the next blank at 10, which gives the six
    // characters "*W2XYZ". With no blank behind the star, `substr` runs to the end of the text.
    std::string reference = route.Text.substr(star, route.Text.find(' ', star) - star);
    EXPECT_TRUE(keys.contains(reference)) << reference;
  }
  EXPECT_GT(keys.size(), 15000U);
  EXPECT_GT(prefixes.size(), 60U);
  EXPECT_GT(older, 1000);
  EXPECT_GT(references, 1000);
}

}  // namespace
}  // namespace qm::tool
