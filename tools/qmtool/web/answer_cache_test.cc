/*
 * Checks the cache against list files built in a temporary directory: cached answers must equal
 * what Respond gives, follow a change of list and still be right when nothing fits the cache.
 */
#include "web/answer_cache.h"

#include <gtest/gtest.h>

#include "common/atomic_file.h"
#include "list/builder.h"
#include "support/temp_directory.h"

namespace qm::tool {
namespace {

std::shared_ptr<const ServedList> ListWith(const qm::test::TempDirectory& directory,
                                           const std::string& manager) {
  // The lists differ in the manager alone, so a body naming the wrong manager shows that an answer
  // outlived its list.
  std::vector<uint8_t> bytes =
      BuildDataFile(ParseRouteList("date 170 = 15 DEC 26\nK1ABC    via " + manager + "\n", "l"));
  std::string path = directory.prefix() + "QM170.OVL";
  WriteFileAtomically(path, std::string(bytes.begin(), bytes.end()));
  return ServedList::Load(path);
}

TEST(AnswerCacheTest, KeepsAnswersForOneVersionOfTheListOnly) {
  qm::test::TempDirectory directory;
  std::shared_ptr<const ServedList> first = ListWith(directory, "W2AAA");
  AnswerCache cache(1 << 20);
  const WebRequest lookup{"GET", "/api/v1/lookup/K1ABC", {}, {}};

  WebResponse fresh = Respond(lookup, *first);
  // The first round computes and stores the answer, the second is served from the cache.
  for (int i = 0; i < 2; ++i) {
    WebResponse cached = cache.Answer(lookup, first);
    EXPECT_EQ(cached.Status, fresh.Status);
    EXPECT_EQ(cached.Body, fresh.Body);
    EXPECT_EQ(cached.Headers, fresh.Headers);
  }
  // The conditions of each request are applied to the kept answer.
  EXPECT_EQ(cache.Answer({"GET", "/api/v1/lookup/K1ABC", first->ETag(), {}}, first).Status, 304);
  EXPECT_EQ(cache.Answer({"HEAD", "/api/v1/lookup/K1ABC", "\"other\"", {}}, first).Status, 200);
  EXPECT_EQ(cache.Answer({"POST", "/api/v1/lookup/K1ABC", {}, {}}, first).Status, 405);

  std::shared_ptr<const ServedList> second = ListWith(directory, "W2BBB");
  EXPECT_NE(cache.Answer(lookup, second).Body.find("W2BBB"), std::string::npos);
  // The tag of the first list must not match once the second is served.
  EXPECT_NE(cache.Answer({"GET", "/api/v1/lookup/K1ABC", first->ETag(), {}}, second).Status, 304);
}

TEST(AnswerCacheTest, AFullCacheStillAnswers) {
  qm::test::TempDirectory directory;
  std::shared_ptr<const ServedList> list = ListWith(directory, "W2AAA");
  // The target alone is 20 characters, over the limit of 10, so no answer is stored and each round
  // computes its own.
  AnswerCache cache(10);
  for (int i = 0; i < 3; ++i) {
    WebResponse answer = cache.Answer({"GET", "/api/v1/lookup/K1ABC", {}, {}}, list);
    EXPECT_EQ(answer.Status, 200);
    EXPECT_NE(answer.Body.find("W2AAA"), std::string::npos);
  }
}

}  // namespace
}  // namespace qm::tool
