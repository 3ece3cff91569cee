/*
 * Drives TextAnswers with the real responder wrapped in a counter, so that the tests see both
 * which answer a request gets and how often one was built. Sharing is shown by comparing pointers,
 * and content by comparing with an answer made afresh. A small list with one text key and one
 * ordinary route is built in a temporary directory, and loading it again after its text changed
 * gives a second version. The last test goes through AnswerCache, to tie the two together.
 */
#include "web/text_answers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/atomic_file.h"
#include "list/builder.h"
#include "support/temp_directory.h"
#include "web/answer_cache.h"

namespace qm::tool {
namespace {

// Builds and loads a list in which HELP shows a text file and K1ABC does not. Calling it again in
// the same directory overwrites both files, which gives another version with other text.
std::shared_ptr<const ServedList> ListWithHelp(const qm::test::TempDirectory& directory,
                                               const std::string& help) {
  directory.Write("HELP.TXT", help);
  std::vector<uint8_t> bytes = BuildDataFile(
      ParseRouteList("date 170 = 15 DEC 26\nHELP     file HELP.TXT\nK1ABC    via W2AAA\n", "l"));
  std::string path = directory.prefix() + "QM170.OVL";
  WriteFileAtomically(path, std::string(bytes.begin(), bytes.end()));
  return ServedList::Load(path);
}

WebRequest Get(std::string_view target) { return {"GET", target, {}, {}}; }

// Answers made by the real responder and counted.
class CountedTextAnswers {
 public:
  // The builder holds a pointer to this object, which stays good because the atomic member makes
  // the class neither copyable nor movable.
  CountedTextAnswers()
      : answers_([this](const WebRequest& request, const ServedList& list) {
          ++built_;
          return RespondUnconditionally(request, list);
        }) {}

  TextAnswers& answers() { return answers_; }
  // Reading sets the count back to zero, so each call tells the builds since the one before.
  int Built() { return built_.exchange(0); }

 private:
  std::atomic<int> built_ = 0;
  TextAnswers answers_;
};

class TextAnswersTest : public ::testing::Test {
 protected:
  qm::test::TempDirectory directory_;
  std::shared_ptr<const ServedList> list_ = ListWithHelp(directory_, "\"quoted\"\r\n");
};

// However a request writes the key, each form of a text file's answer is made once and shared,
// and is what the responder gives for that request.
TEST_F(TextAnswersTest, EachFormIsMadeOnceForEverySpellingOfTheKey) {
  struct Case {
    const char* form;
    std::vector<std::string> targets;
  };
  // %48 decodes to H, and + and %20 in a query to blanks, which are dropped at the ends of the
  // key.
  const std::vector<Case> cases = {
      {"the text", {"/api/v1/text/HELP", "/api/v1/text/help", "/api/v1/text/%48elp"}},
      {"the page",
       {"/?call=HELP", "/?call=help", "/?call=+HELP+", "/?call=%20help", "/?lang=x&call=HELP"}},
      {"the page's answer", {"/page/answer?call=HELP", "/page/answer?call=hElP&x=1"}},
  };
  CountedTextAnswers counted;
  std::vector<const PreparedResponse*> forms;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    std::shared_ptr<const PreparedResponse> first;
    for (const std::string& target : c.targets) {
      for (const char* method : {"GET", "HEAD"}) {
        std::shared_ptr<const PreparedResponse> answer =
            counted.answers().Find({method, target, {}, {}}, list_);
        ASSERT_NE(answer, nullptr) << method << " " << target;
        if (!first) first = answer;
        EXPECT_EQ(answer, first) << method << " " << target << ": shared, not made again";
        // Compared with a GET also when the request was a HEAD: both methods share one prepared
        // answer, body included.
        WebResponse fresh = RespondUnconditionally(Get(target), *list_);
        EXPECT_EQ(answer->Status, fresh.Status) << target;
        EXPECT_EQ(answer->Body, fresh.Body) << target;
        EXPECT_EQ(answer->HeaderLines, Prepare(fresh)->HeaderLines) << target;
      }
    }
    EXPECT_EQ(counted.Built(), 1);
    // The plain pointer may outlive first, because the slots inside counted still hold the answer,
    // so no later one can take its address.
    forms.push_back(first.get());
  }
  EXPECT_NE(forms[0], forms[1]);
  EXPECT_NE(forms[1], forms[2]);
  EXPECT_EQ(counted.answers().Misses(), 3U);
  // Ten targets by two methods make 20 requests; the first of each form is a miss, which leaves 17
  // hits.
  EXPECT_EQ(counted.answers().Hits(), 2U * (3 + 5 + 2) - 3);
}

TEST_F(TextAnswersTest, OtherRequestsAreNotItsOwn) {
  CountedTextAnswers counted;
  // Among them are a key routed via a call, a blank inside the key, a broken escape, and the right
  // path with the wrong method.
  for (const WebRequest& request : std::vector<WebRequest>{Get("/api/v1/lookup/HELP"),
                                                           Get("/?call=K1ABC"),
                                                           Get("/api/v1/text/K1ABC"),
                                                           Get("/?call="),
                                                           Get("/"),
                                                           Get("/?call=HE+LP"),
                                                           Get("/api/v1/text/%zz"),
                                                           Get("/api/v1/text/HELP/more"),
                                                           Get("/page/answer"),
                                                           Get("/api/v1/text/"),
                                                           {"POST", "/api/v1/text/HELP", {}, {}}}) {
    EXPECT_EQ(counted.answers().Find(request, list_), nullptr)
        << request.Method << " " << request.Target;
  }
  EXPECT_EQ(counted.Built(), 0);
}

TEST_F(TextAnswersTest, ANewVersionHasAnswersOfItsOwn) {
  CountedTextAnswers counted;
  std::shared_ptr<const PreparedResponse> old = counted.answers().Find(Get("/?call=HELP"), list_);
  ASSERT_NE(old, nullptr);
  std::shared_ptr<const ServedList> newer = ListWithHelp(directory_, "newer\r\n");
  std::shared_ptr<const PreparedResponse> answer =
      counted.answers().Find(Get("/?call=HELP"), newer);
  ASSERT_NE(answer, nullptr);
  EXPECT_NE(answer->Body.find("newer"), std::string::npos);
  EXPECT_EQ(old->Body.find("newer"), std::string::npos);
  // One build for each version, as the count was not read in between.
  EXPECT_EQ(counted.Built(), 2);
}

// Requests at once on several threads wait for the one that makes the answer.
TEST_F(TextAnswersTest, RequestsAtOnceShareTheAnswerBeingMade) {
  CountedTextAnswers counted;
  // Sized before the threads start, so that each writes to an element of its own and none moves.
  std::vector<std::shared_ptr<const PreparedResponse>> answers(8);
  std::vector<std::thread> threads;
  threads.reserve(answers.size());
  for (auto& answer : answers) {
    threads.emplace_back(
        [&counted, &answer, this] { answer = counted.answers().Find(Get("/?call=HELP"), list_); });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counted.Built(), 1);
  for (const auto& answer : answers) EXPECT_EQ(answer, answers.front());
}

// The cache answers a text file's requests from these answers, counted as its own, and meets
// each request's conditions from them.
TEST_F(TextAnswersTest, TheCacheAnswersFromThem) {
  AnswerCache cache({});
  std::shared_ptr<const PreparedAnswers> version = cache.VersionOf(list_);
  std::shared_ptr<const PreparedResponse> first =
      cache.Answer(Get("/api/v1/text/HELP"), *version).Holds;
  EXPECT_EQ(cache.Answer(Get("/api/v1/text/help"), *version).Holds, first);
  EXPECT_EQ(cache.Answer({"GET", "/api/v1/text/HELP", list_->ETag(), {}}, *version)->Status, 304);
  EXPECT_EQ(cache.Answer({"GET", "/api/v1/text/HELP", "\"other\"", {}}, *version).Holds, first);
  // Four requests: the first is the miss, and the other three are hits, the 304 included.
  EXPECT_EQ(cache.Counts().Misses, 1U);
  EXPECT_EQ(cache.Counts().Hits, 3U);
  EXPECT_EQ(cache.Entries(), 0U) << "kept apart from the shards' answers";
}

}  // namespace
}  // namespace qm::tool
