/*
 * Checks FindManagedBy together with its two printed forms, PrintManagedBy and ManagedByJson, on
 * data files held in memory. The fixture builds its file from the short route list in kList; one
 * test asks for the call that is named in many ways, the next for calls that resemble it. The last
 * test uses a raw image, which can hold a reference without its entry.
 */
#include "readers/managed_by.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/data_file.h"
#include "datafile/memory_file_system.h"
#include "list/builder.h"
#include "readers/json_output.h"
#include "support/raw_image.h"

namespace qm::tool {
namespace {

// W2MGR handles several stations: directly, through references to its own entry, in an older
// issue only, and as the home call of its portable call. Others name calls that only look alike.
constexpr const char* kList =
    "date 170 = 15 DEC 26\n"
    "date 160 = 15 FEB 26\n"
    "3D2AA    via W2MGR\n"
    "5B4BB    via K9NEW\n"
    "5B4BB    issue 160 via W2MGR\n"
    "A61CC    via *W2MGR\n"
    "*W2MGR   via P.O. Box 1, Sampletown\n"
    "C6DD     via \"QSL via *W2MGR or direct\"\n"
    "W2MGR/P  via H\n"
    "E5EE     via K9NEW\n"
    "E5EE     not W2MGR\n"
    "9M2XX    via W2MGRX\n"
    "JA1ZZ    via W2MGR/P\n"
    "K2H      via H\n"
    "HELP     file W2MGR\n";

class ManagedByTest : public ::testing::Test {
 protected:
  ManagedByTest() {
    // The file must be in place before StartOn opens it; Find then needs both the file system and
    // the issue state that StartOn returned.
    files_.Add("QM170.OVL", BuildDataFile(ParseRouteList(kList, "list")));
    issue_ = StartOn(files_, "QM170.OVL");
  }
  ManagedBy Find(const std::string& call) { return FindManagedBy(RouteData{files_, issue_}, call); }

  MemoryFileSystem files_;
  IssueState issue_;
};

TEST_F(ManagedByTest, EveryWayOfNamingTheCallInIndexOrder) {
  // Asked in lower case, so the matches also show that the call is upper-cased before it is
  // compared.
  ManagedBy managed = Find("w2mgr");
  EXPECT_EQ(managed.Call, "W2MGR");
  // 5B4BB is listed for its older route alone, as its current one names K9NEW. HELP is absent
  // because its W2MGR is the name of a text file, and 9M2XX because W2MGRX is another call. The
  // two lists are padded apart: seven characters for W2MGR/P above, four for E5EE below.
  EXPECT_EQ(PrintManagedBy(managed),
            "3D2AA    170  15 DEC 26  current  manager    W2MGR\n"
            "5B4BB    160  15 FEB 26  older    manager    W2MGR\n"
            "A61CC    170  15 DEC 26  current  reference  W2MGR\n"
            "C6DD     170  15 DEC 26  current  reference  QSL via *W2MGR or direct\n"
            "W2MGR/P  170  15 DEC 26  current  home       Home Call\n"
            "\n"
            "NOT via W2MGR:\n"
            "E5EE  170  15 DEC 26  current  not-via    W2MGR\n");

  nlohmann::json document = nlohmann::json::parse(ManagedByJson(managed));
  EXPECT_EQ(document.at("call"), "W2MGR");
  struct Expected {
    const char* key;
    const char* names_as;
    int issue;
    bool current;
    const char* kind;
    const char* text;
  };
  // 3D2AA and A61CC have the same kind and text; only `names_as` tells the direct route from the
  // reference.
  const std::vector<Expected> keys = {
      {"3D2AA", "manager", 170, true, "via", "W2MGR"},
      {"5B4BB", "manager", 160, false, "via", "W2MGR"},
      {"A61CC", "reference", 170, true, "via", "W2MGR"},
      {"C6DD", "reference", 170, true, "text", "QSL via *W2MGR or direct"},
      {"W2MGR/P", "home", 170, true, "home", "Home Call"},
  };
  ASSERT_EQ(document.at("keys").size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i].key);
    const nlohmann::json& key = document["keys"][i];
    EXPECT_EQ(key.at("key"), keys[i].key);
    // One route per key: the K9NEW route of 5B4BB must not come along with the matching one.
    ASSERT_EQ(key.at("routes").size(), 1u);
    const nlohmann::json& route = key["routes"][0];
    EXPECT_EQ(route.at("names_as"), keys[i].names_as);
    EXPECT_EQ(route.at("issue"), keys[i].issue);
    EXPECT_EQ(route.at("current"), keys[i].current);
    EXPECT_EQ(route.at("kind"), keys[i].kind);
    EXPECT_EQ(route.at("text"), keys[i].text);
  }
  ASSERT_EQ(document.at("not_via").size(), 1u);
  EXPECT_EQ(document["not_via"][0]["key"], "E5EE");
  EXPECT_EQ(document["not_via"][0]["routes"][0]["names_as"], "not-via");
}

TEST_F(ManagedByTest, OnlyTheCallItself) {
  struct Case {
    const char* call;
    std::vector<std::string> keys;
  };
  // W2MGR/P is named by JA1ZZ only, for its own Home Call route names W2MGR. K2H is its own home
  // call and so finds itself. W2MG is the beginning of W2MGR, and a beginning does not count.
  const std::vector<Case> cases = {
      {"W2MGR/P", {"JA1ZZ"}},
      {"K9NEW", {"5B4BB", "E5EE"}},
      {"K2H", {"K2H"}},
      {"W2MG", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    ManagedBy managed = Find(c.call);
    std::vector<std::string> keys;
    for (const ManagedKey& key : managed.Keys) keys.push_back(key.Key);
    EXPECT_EQ(keys, c.keys);
    // The only NOT-via route in the list is for W2MGR, which is not among these cases.
    EXPECT_TRUE(managed.NotVia.empty());
  }
}

// A file built elsewhere may name a reference it lacks; qm170 then shows the call it names as
// the station's manager, and managed-by says that the reference is missing.
TEST(ManagedByDanglingTest, SaysWhenTheReferenceIsNotInTheList) {
  // One image serves both outcomes: *NOENTRY is named without an entry, *W2MGR is named and has
  // one.
  test::RawImage image;
  image.Entry("K1ABO=*NOENTRY");
  image.Entry("K1ABP=*W2MGR");
  image.Entry("*W2MGR=BOX 1");
  MemoryFileSystem files;
  files.Add("QM170.OVL", image.Bytes());
  IssueState issue = StartOn(files, "QM170.OVL");
  ManagedBy missing = FindManagedBy(RouteData{files, issue}, "noentry");
  EXPECT_TRUE(missing.ReferenceMissing);
  EXPECT_EQ(PrintManagedBy(missing),
            "K1ABO  170  01 DEC 26  current  reference  NOENTRY\n"
            "reference *NOENTRY is not in the list\n");
  // The document gives the starred key itself, not a flag, and null when nothing is missing.
  EXPECT_EQ(nlohmann::json::parse(ManagedByJson(missing)).at("missing_reference"), "*NOENTRY");
  ManagedBy present = FindManagedBy(RouteData{files, issue}, "W2MGR");
  EXPECT_FALSE(present.ReferenceMissing);
  EXPECT_EQ(PrintManagedBy(present).find("is not in the list"), std::string::npos);
  EXPECT_TRUE(nlohmann::json::parse(ManagedByJson(present)).at("missing_reference").is_null());
}

}  // namespace
}  // namespace qm::tool
