/*
 * Checks a table of prepared lookup answers through its public calls, against a small list built,
 * written to a temporary directory and loaded anew for each test. A builder handed to the table
 * counts its own runs, so a test can tell an answer made now from one already held. Comparing the
 * addresses of answers shows whether requests share one object or merely get equal ones. The tests
 * cover one thread asking repeatedly, several asking at once, and the two ways an answer ends up
 * not kept.
 */
#include "web/prepared_answers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "common/atomic_file.h"
#include "list/builder.h"
#include "support/temp_directory.h"

namespace qm::tool {
namespace {

// Three of the four keys are letters and digits alone and so get a slot; VP8ZZ/MM has a slash,
// which keeps it out of the table.
std::shared_ptr<const ServedList> ListOf(const qm::test::TempDirectory& directory) {
  std::vector<uint8_t> bytes =
      BuildDataFile(ParseRouteList("date 170 = 15 DEC 26\nK1ABC    via W2AAA\nK2XYZ    via "
                                   "W2BBB\nVP8ZZ/MM via VP8ZZ\nW9Q      via K1ABC\n",
                                   "l"));
  std::string path = directory.prefix() + "QM170.OVL";
  WriteFileAtomically(path, std::string(bytes.begin(), bytes.end()));
  return ServedList::Load(path);
}

WebRequest Get(std::string_view target) { return {"GET", target, {}, {}}; }

class PreparedAnswersTest : public ::testing::Test {
 protected:
  // The hash must come from TargetHash, since the table compares stored hashes before it compares
  // any text.
  PreparedAnswers::Found Find(const PreparedAnswers& answers, const std::string& target) {
    return answers.Find(target, TargetHash(target), build_);
  }

  // Declared before list_, whose initializer uses it: members are initialized in the order of
  // declaration.
  qm::test::TempDirectory directory_;
  std::shared_ptr<const ServedList> list_ = ListOf(directory_);
  // Atomic because the table calls the builder outside its lock, so several threads may count at
  // once.
  std::atomic<int> built_ = 0;
  PreparedAnswers::Builder build_ = [this](const WebRequest& request, const ServedList& list) {
    ++built_;
    return RespondUnconditionally(request, list);
  };
};

// The lookup of each key written as it is is made once, at its first request, and is what the
// responder gives; any other target is no concern of the table's.
TEST_F(PreparedAnswersTest, EachKeysLookupIsMadeOnceAsTheResponderMakesIt) {
  PreparedAnswers answers(list_, 1 << 20);
  for (const std::string target :
       {"/api/v1/lookup/K1ABC", "/api/v1/lookup/K2XYZ", "/api/v1/lookup/W9Q"}) {
    SCOPED_TRACE(target);
    PreparedAnswers::Found first = Find(answers, target);
    ASSERT_TRUE(first.Answer);
    EXPECT_TRUE(first.Made);
    // Made by the ordinary path without the table, to compare with what the table prepared.
    WebResponse fresh = Respond(Get(target), *list_);
    EXPECT_EQ(first.Answer->Status, 200);
    EXPECT_EQ(first.Answer->Body, fresh.Body);
    EXPECT_EQ(first.Answer->HeaderLines, Prepare(fresh)->HeaderLines);
    for (int again = 0; again < 3; ++again) {
      PreparedAnswers::Found kept = Find(answers, target);
      EXPECT_FALSE(kept.Made);
      // Equal addresses, not just equal contents: the slot points to the very object that the
      // first request was given.
      EXPECT_EQ(kept.Answer.Response, first.Answer.Response);
      EXPECT_EQ(kept.Answer.Holds, nullptr) << "held by the version, not by each request";
    }
  }
  // Twelve requests, four for each of three targets, ran the builder three times. The exchange
  // also resets the count for the check after the misses.
  EXPECT_EQ(built_.exchange(0), 3);
  EXPECT_GT(answers.Bytes(), 0U);

  // Near misses: the whole target is compared byte for byte, so a change of case, a query, an
  // escape, or a key one character shorter or longer finds nothing. A path with another prefix is
  // turned away before any slot is read.
  const std::vector<std::string> elsewhere = {
      "/api/v1/lookup/k1abc",
      "/api/v1/lookup/K1ABC?x=1",
      "/api/v1/lookup/VP8ZZ%2FMM",
      "/api/v1/lookup/VP8ZZ/MM",
      "/api/v1/lookup/K1AB",
      "/api/v1/lookup/K1ABCD",
      "/api/v1/lookup/K9ZZZ",
      "/api/v1/lookup/",
      "/api/v1/managed-by/K1ABC",
      "/?call=K1ABC",
      "/api/v1/list",
  };
  for (const std::string& target : elsewhere) {
    EXPECT_FALSE(Find(answers, target).Answer) << target;
  }
  EXPECT_EQ(built_.exchange(0), 0);
}

// Threads that ask for the same answers at once may each make one, but all are served the one
// that the table keeps, counted once.
TEST_F(PreparedAnswersTest, ThreadsAskingAtOnceShareTheAnswerKept) {
  PreparedAnswers answers(list_, 1 << 20);
  const std::vector<std::string> targets = {"/api/v1/lookup/K1ABC", "/api/v1/lookup/K2XYZ",
                                            "/api/v1/lookup/W9Q"};
  constexpr int kThreads = 8;
  // Sized before the threads start, and each thread appends only to its own element, so no lock is
  // needed.
  std::vector<std::vector<const PreparedResponse*>> seen(kThreads);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round)
        for (const std::string& target : targets)
          seen[t].push_back(Find(answers, target).Answer.Response);
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<const PreparedResponse*> kept;
  // Every slot is filled by now, so these calls return the kept answers, which stay valid while
  // the table lives.
  for (const std::string& target : targets) kept.insert(Find(answers, target).Answer.Response);
  EXPECT_EQ(kept.size(), targets.size());
  size_t bytes = 0;
  for (const PreparedResponse* answer : kept) bytes += answer->MemoryBytes();
  EXPECT_EQ(answers.Bytes(), bytes) << "each kept answer counted once";
  // A thread that made an answer and lost the race to keep it is served the one kept.
  for (int t = 0; t < kThreads; ++t)
    for (size_t i = 0; i < seen[t].size(); ++i)
      EXPECT_TRUE(kept.contains(seen[t][i])) << t << " " << i;
}

TEST_F(PreparedAnswersTest, WhatIsNotKeptIsMadeOnceAndLeftToTheCache) {
  struct Case {
    const char* name;
    size_t max_bytes;
    PreparedAnswers::Builder build;
    int served;  // of the first requests of the three targets, by the table
    int built;
  };
  // Outside the cases because their builders hold a reference to it; a plain int will do, as one
  // thread makes all the calls.
  int made = 0;
  const std::vector<Case> cases = {
      // The room is taken by the first answer kept.
      {"room for one", 1,
       [&made](const WebRequest& request, const ServedList& list) {
         ++made;
         return RespondUnconditionally(request, list);
       },
       1, 1},
      // Served once as made, and never kept.
      {"an answer that is no 200", 1 << 20,
       [&made](const WebRequest&, const ServedList&) {
         ++made;
         return ErrorResponse(500, "failed");
       },
       3, 3},
  };
  const std::vector<std::string> targets = {"/api/v1/lookup/K1ABC", "/api/v1/lookup/K2XYZ",
                                            "/api/v1/lookup/W9Q"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    made = 0;
    // A new table for each case, so that neither bytes taken nor slots marked as not kept carry
    // over.
    PreparedAnswers answers(list_, c.max_bytes);
    int served = 0;
    for (const std::string& target : targets)
      served += answers.Find(target, TargetHash(target), c.build).Answer ? 1 : 0;
    EXPECT_EQ(served, c.served);
    EXPECT_EQ(made, c.built);
    for (size_t i = 0; i < targets.size(); ++i) {
      PreparedAnswers::Found again = answers.Find(targets[i], TargetHash(targets[i]), c.build);
      // Only the first target of the one-byte case is found again: its slot is read before the
      // room is checked. After a 500, the mark left in each slot gives an empty result without
      // calling the builder.
      EXPECT_EQ(static_cast<bool>(again.Answer), c.max_bytes == 1 && i == 0) << targets[i];
    }
    EXPECT_EQ(made, c.built) << "nothing made again";
  }
}

}  // namespace
}  // namespace qm::tool
