#include "web/answer_cache.h"

#include <gtest/gtest.h>

#include "common/atomic_file.h"
#include "list/builder.h"
#include "support/temp_directory.h"
#include "web/utc_time.h"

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

WebRequest Get(std::string_view target) { return {"GET", target, {}, {}}; }

// A cache whose answers are made by the real responder and counted, so that a test sees which
// answers were kept and which were made again.
class CountedCache {
 public:
  explicit CountedCache(AnswerCacheLimits limits)
      : cache_(limits, [this](const WebRequest& request, const ServedList& list) {
          ++built_;
          return RespondUnconditionally(request, list);
        }) {}

  // The answer as a connection gets it, which holds the version it was last answered from
  // until it asks of another.
  ServedAnswer Answer(const WebRequest& request, const std::shared_ptr<const ServedList>& list) {
    if (!held_ || held_->List() != list) held_ = cache_.VersionOf(list);
    return cache_.Answer(request, *held_);
  }
  // The answers made since the last call.
  int Built() { return std::exchange(built_, 0); }
  AnswerCache& cache() { return cache_; }

 private:
  AnswerCache cache_;
  std::shared_ptr<const PreparedAnswers> held_;
  int built_ = 0;
};

class AnswerCacheTest : public ::testing::Test {
 protected:
  qm::test::TempDirectory directory_;
  std::shared_ptr<const ServedList> list_ = ListWith(directory_, "W2AAA");
};

TEST_F(AnswerCacheTest, AnswersAreMadeOnceTheyAreKept) {
  struct Case {
    const char* name;
    std::vector<std::string> targets;  // asked for in this order
    int built;                         // answers made for them
  };
  const std::vector<Case> cases = {
      {"a call asked for once", {"/api/v1/lookup/K1ABC"}, 1},
      // The lookup of a key as the page writes it is prepared by the version at its first
      // request.
      {"a key's lookup asked for five times", std::vector<std::string>(5, "/api/v1/lookup/K1ABC"),
       1},
      // Any other target is kept on its second request, answered from the cache from then on.
      {"a call written otherwise asked for five times",
       std::vector<std::string>(5, "/api/v1/lookup/k1abc"), 2},
      {"two calls, each three times",
       {"/api/v1/list", "/api/v1/complete?prefix=K", "/api/v1/list", "/api/v1/complete?prefix=K",
        "/api/v1/list", "/api/v1/complete?prefix=K"},
       4},
      // A miss is never kept: a flood of them costs no room.
      {"a missing call asked for four times", std::vector<std::string>(4, "/api/v1/lookup/K9ZZZ"),
       4},
      {"a bad target asked for three times", std::vector<std::string>(3, "/api/v1/lookup/%zz"), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountedCache cache({});
    for (const std::string& target : c.targets) {
      ServedAnswer answer = cache.Answer(Get(target), list_);
      WebResponse fresh = Respond(Get(target), *list_);
      EXPECT_EQ(answer->Status, fresh.Status) << target;
      EXPECT_EQ(answer->Body, fresh.Body) << target;
      EXPECT_EQ(answer->HeaderLines, Prepare(fresh)->HeaderLines) << target;
    }
    EXPECT_EQ(cache.Built(), c.built);
  }
}

TEST_F(AnswerCacheTest, KeptAnswersMeetEachRequestsConditions) {
  struct Kept {
    std::string target;
    int built;  // answers made for its first two requests
  };
  // Prepared by the version, and kept by the cache.
  for (const Kept& kept : {Kept{"/api/v1/lookup/K1ABC", 1}, Kept{"/api/v1/lookup/k1abc", 2}}) {
    SCOPED_TRACE(kept.target);
    CountedCache cache({});
    const std::string& target = kept.target;
    for (int i = 0; i < 2; ++i) cache.Answer(Get(target), list_);
    EXPECT_EQ(cache.Built(), kept.built);
    const std::string weak_tag = "W/" + list_->ETag();
    const std::string modified = UtcTime(list_->InServiceSince(), UtcTimeForm::kHttpDate);
    const std::string before = UtcTime(list_->InServiceSince() - 1, UtcTimeForm::kHttpDate);
    struct Case {
      WebRequest request;
      int status;
      bool body;
    };
    const std::vector<Case> cases = {
        {{"GET", target, list_->ETag(), {}}, 304, false},
        {{"GET", target, weak_tag, {}}, 304, false},
        {{"HEAD", target, "\"other\"", {}}, 200, true},
        {{"GET", target, {}, modified}, 304, false},
        {{"GET", target, {}, before}, 200, true},
    };
    for (const Case& c : cases) {
      ServedAnswer answer = cache.Answer(c.request, list_);
      EXPECT_EQ(answer->Status, c.status)
          << c.request.Method << " " << c.request.IfNoneMatch << c.request.IfModifiedSince;
      EXPECT_EQ(!answer->Body.empty(), c.body);
      EXPECT_NE(answer->HeaderLines.find("ETag: " + list_->ETag()), std::string::npos);
    }
    EXPECT_EQ(cache.Built(), 0) << "the conditions are met from the answer kept";
    EXPECT_EQ(cache.Answer({"POST", target, {}, {}}, list_)->Status, 405);
  }
}

TEST_F(AnswerCacheTest, KeepsAnswersForOneVersionOfTheListOnly) {
  struct Kept {
    std::string target;
    int built;  // answers made for its first three requests
  };
  std::shared_ptr<const ServedList> second = ListWith(directory_, "W2BBB");
  for (const Kept& kept : {Kept{"/api/v1/lookup/K1ABC", 1}, Kept{"/api/v1/lookup/k1abc", 2}}) {
    SCOPED_TRACE(kept.target);
    CountedCache cache({});
    const std::string& target = kept.target;
    for (int i = 0; i < 3; ++i) cache.Answer(Get(target), list_);
    EXPECT_EQ(cache.Built(), kept.built);

    EXPECT_NE(cache.Answer(Get(target), second)->Body.find("W2BBB"), std::string::npos);
    // Asked for under the old version, it is kept at its first request under the new one.
    EXPECT_EQ(cache.Built(), 1);
    EXPECT_EQ(cache.Answer({"GET", target, list_->ETag(), {}}, second)->Status, 200);
    EXPECT_EQ(cache.Answer({"GET", target, second->ETag(), {}}, second)->Status, 304);
    EXPECT_EQ(cache.Built(), 0);
  }
}

TEST_F(AnswerCacheTest, AFloodOfTargetsAskedForOnceLeavesTheAnswersInUse) {
  const AnswerCacheLimits limits{.MaxEntries = 1024, .MaxBytes = 2 << 20};
  CountedCache cache(limits);
  std::vector<std::string> in_use(100);
  for (size_t i = 0; i < in_use.size(); ++i)
    in_use[i] = "/api/v1/complete?prefix=K&limit=" + std::to_string(i + 1);
  for (int round = 0; round < 2; ++round)
    for (const std::string& target : in_use) cache.Answer(Get(target), list_);
  EXPECT_EQ(cache.Built(), 200);
  size_t kept = cache.cache().Entries();
  EXPECT_EQ(kept, in_use.size());

  // Misses, and answers that are found but never asked for again.
  for (int i = 0; i < 20000; ++i) {
    cache.Answer(Get("/api/v1/lookup/M" + std::to_string(i)), list_);
    cache.Answer(Get("/api/v1/lookup/K1ABC?flood=" + std::to_string(i)), list_);
    ASSERT_LE(cache.cache().Entries(), limits.MaxEntries);
    ASSERT_LE(cache.cache().Bytes(), limits.MaxBytes);
  }
  EXPECT_EQ(cache.Built(), 40000);
  EXPECT_EQ(cache.cache().Entries(), kept);
  for (const std::string& target : in_use) cache.Answer(Get(target), list_);
  EXPECT_EQ(cache.Built(), 0) << "every answer in use is still kept";
}

TEST_F(AnswerCacheTest, BoundedByEntriesAndByBytesTheLeastRecentGoingFirst) {
  struct Case {
    const char* name;
    AnswerCacheLimits limits;
  };
  const std::vector<Case> cases = {
      {"by entries", {.MaxEntries = 64, .MaxBytes = 8 << 20}},
      {"by bytes", {.MaxEntries = 1 << 15, .MaxBytes = 1 << 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountedCache cache(c.limits);
    size_t most_kept = 0;
    std::vector<std::string> targets;
    for (int i = 0; i < 5000; ++i) {
      targets.push_back("/api/v1/lookup/K1ABC?n=" + std::to_string(i));
      for (int round = 0; round < 2; ++round) cache.Answer(Get(targets.back()), list_);
      ASSERT_LE(cache.cache().Entries(), c.limits.MaxEntries);
      ASSERT_LE(cache.cache().Bytes(), c.limits.MaxBytes);
      most_kept = std::max(most_kept, cache.cache().Entries());
    }
    EXPECT_LT(most_kept, targets.size());
    EXPECT_GT(cache.cache().Entries(), 0U);
    cache.Built();
    // The last one kept is still there; the first ones made room.
    cache.Answer(Get(targets.back()), list_);
    EXPECT_EQ(cache.Built(), 0);
    cache.Answer(Get(targets.front()), list_);
    EXPECT_EQ(cache.Built(), 1);
  }
}

TEST_F(AnswerCacheTest, AnAnswerTooLargeForItsShareIsNeverKept) {
  // 64 KiB a shard: the answer to a hundred calls takes more than an eighth of it.
  CountedCache cache({.MaxEntries = 1024, .MaxBytes = 1 << 20});
  std::string many = "/api/v1/lookup?call=K1ABC";
  for (int i = 1; i < 100; ++i) many += "&call=K1ABC";
  // Not a key's lookup as the page writes it, which the version prepares apart.
  const std::string one = "/api/v1/lookup/k1abc";
  for (int round = 0; round < 3; ++round) {
    cache.Answer(Get(many), list_);
    cache.Answer(Get(one), list_);
  }
  EXPECT_GT(Respond(Get(many), *list_).Body.size(), (1U << 20) / 16 / 8);
  EXPECT_EQ(cache.Built(), 3 + 2);
  EXPECT_EQ(cache.cache().Entries(), 1U);
}

TEST_F(AnswerCacheTest, CountsTheHeadersTargetsAndNodesOfWhatItKeeps) {
  CountedCache cache({});
  size_t empty = cache.cache().Bytes();
  EXPECT_GT(empty, 0U) << "the table of targets seen once and the buckets are counted";
  size_t answers = 0;
  for (int i = 0; i < 100; ++i) {
    std::string target = "/api/v1/lookup/K1ABC?some-longer-query=" + std::to_string(i);
    ServedAnswer answer;
    for (int round = 0; round < 2; ++round) answer = cache.Answer(Get(target), list_);
    answers += target.size() + answer->HeaderLines.size() + answer->Body.size() +
               sizeof(PreparedResponse) + 2 * sizeof(void*);
  }
  EXPECT_EQ(cache.cache().Entries(), 100U);
  EXPECT_GE(cache.cache().Bytes() - empty, answers);
}

}  // namespace
}  // namespace qm::tool
