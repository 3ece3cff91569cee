/*
 * Exercises the web answers without a network connection: the fixture builds a small data file
 * from the bundled sample, loads it as a ServedList and hands requests straight to Respond. The
 * tests go through statuses and headers, the JSON bodies, the limit on calls, conditional requests
 * and refused methods. Expected values such as three routes for 9M2TZ or 18 header lines come from
 * the sample, so a change to that data can break them.
 */
#include "web/web_api.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "list/builder.h"
#include "support/temp_directory.h"
#include "web/web_page.h"

namespace qm::tool {
namespace {

using nlohmann::json;

// Binary mode hands the bytes over unchanged. A file that cannot be opened gives an empty string
// here, so the failure shows up later.
std::string SourceFile(const std::string& name) {
  std::ifstream in(std::string(QM_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The bundled sample list, with a route whose text is markup, in a directory of its own with
// the help text beside it.
class WebApiTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string list = SourceFile("sample.routes") + "XSS1A    via <script>alert(1)</script>\n";
    std::vector<uint8_t> bytes = BuildDataFile(ParseRouteList(list, "sample.routes"));
    directory_.Write("QM170.OVL", bytes);
    directory_.Write("HELP.TXT", SourceFile("HELP.TXT"));
    // Byte 0x81 is a u with umlaut in code page 437 and 0x1A is the end-of-file mark, so this has
    // to be served as two lines, the second ending after "two".
    directory_.Write("KIP.TXT", std::string("K\x81P columns\r\nline two\x1a ignored"));
    // The files must be in place before Load, which reads the data file and its texts once and
    // does not look at them again.
    list_ = ServedList::Load(directory_.prefix() + "QM170.OVL");
  }

  // An empty condition means that the header is absent, so by default the full answer comes back.
  // The request holds views of the caller's text, which is in use until Respond returns.
  WebResponse Get(std::string_view target, std::string_view if_none_match = {},
                  std::string_view if_modified_since = {}) const {
    return Respond({"GET", target, if_none_match, if_modified_since}, *list_);
  }

  // GoogleTest makes a new fixture for each test, so no test sees another's directory or list.
  qm::test::TempDirectory directory_;
  std::shared_ptr<const ServedList> list_;
};

// Every answer: its status, its type and the headers of a public read-only API; every error
// a JSON body with an error field.
TEST_F(WebApiTest, EachEndpointAnswersWithItsStatusTypeAndHeaders) {
  struct Case {
    std::string target;
    int status;
    std::string type;  // the start of Content-Type
  };
  const std::string kJson = "application/json; charset=utf-8";
  // Several rows sit on an edge: VP8ZZ/MM has a plain and an escaped slash, 65 letters are one
  // over the limit, %00 and %C3%A9 decode to bytes outside printable ASCII, and the limits 0 and
  // 101 lie just outside 1 to 100. 9M2TZ is a key without a text, and HELP.TXT is a file name and
  // no key, so both give 404 as texts.
  const std::vector<Case> cases = {
      {"/", 200, "text/html; charset=utf-8"},
      {"/?call=9M2TZ", 200, "text/html; charset=utf-8"},
      {"/page.js", 200, "text/javascript; charset=utf-8"},
      {"/page.css", 200, "text/css; charset=utf-8"},
      {"/healthz", 200, kJson},
      {"/api/v1/list", 200, kJson},
      {"/api/v1/lookup/9m2tz", 200, kJson},
      {"/api/v1/lookup/VP8ZZ/MM", 200, kJson},
      {"/api/v1/lookup/VP8ZZ%2fMM", 200, kJson},
      {"/api/v1/lookup/NOSUCH", 404, kJson},
      {"/api/v1/lookup/", 400, kJson},
      {"/api/v1/lookup/K1%00ABC", 400, kJson},
      {"/api/v1/lookup/%C3%A9", 400, kJson},
      {"/api/v1/lookup/K1%zz", 400, kJson},
      {"/api/v1/lookup/K1%20ABC", 400, kJson},
      {"/api/v1/lookup/" + std::string(65, 'K'), 400, kJson},
      {"/api/v1/lookup?call=9M2TZ&call=NOSUCH", 200, kJson},
      {"/api/v1/lookup", 400, kJson},
      {"/api/v1/lookup?call=", 400, kJson},
      {"/api/v1/managed-by/n4dxm", 200, kJson},
      {"/api/v1/managed-by/", 400, kJson},
      {"/api/v1/find?pattern=vp8*", 200, kJson},
      {"/api/v1/find?pattern=*", 400, kJson},
      {"/api/v1/find", 400, kJson},
      {"/api/v1/complete?prefix=vp", 200, kJson},
      {"/api/v1/complete?prefix=vp&limit=0", 400, kJson},
      {"/api/v1/complete?prefix=vp&limit=101", 400, kJson},
      {"/api/v1/complete?prefix=vp&limit=x", 400, kJson},
      {"/api/v1/complete", 400, kJson},
      {"/api/v1/text/help", 200, kJson},
      {"/api/v1/text/9M2TZ", 404, kJson},
      {"/api/v1/text/..%2F..%2Fetc%2Fpasswd", 404, kJson},
      {"/api/v1/text/HELP.TXT", 404, kJson},
      {"/../../etc/passwd", 404, kJson},
      {"/QM170.OVL", 404, kJson},
      {"/api/v2/list", 404, kJson},
      {"http://example.org/", 400, kJson},
  };
  for (const Case& c : cases) {
    // Adds the target to a failure message, since the checks below are the same for all rows.
    SCOPED_TRACE(c.target);
    WebResponse response = Get(c.target);
    EXPECT_EQ(response.Status, c.status);
    EXPECT_EQ(response.Header("Content-Type"), c.type);
    EXPECT_EQ(response.Header("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(response.Header("X-Content-Type-Options"), "nosniff");
    EXPECT_FALSE(response.Header("Cache-Control").empty());
    if (c.type == kJson) {
      // parse throws on malformed JSON, so a broken body fails the test here.
      json body = json::parse(response.Body);
      // The field has to be there exactly when the status is 400 or more; the 404 for a missing
      // call carries it beside its calls.
      EXPECT_EQ(body.contains("error"), c.status >= 400) << response.Body;
    }
    // What depends on the list can be asked for again conditionally.
    if (c.target.starts_with("/api/v1/") && c.status == 200) {
      EXPECT_EQ(response.Header("ETag"), list_->ETag());
      EXPECT_EQ(response.Header("Last-Modified"), HttpDate(list_->ModifiedSeconds()));
    }
  }
}

TEST_F(WebApiTest, ThePageOnlyLoadsWhatTheServerItselfServes) {
  WebResponse page = Get("/");
  std::string policy(page.Header("Content-Security-Policy"));
  EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << policy;
  EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << policy;
  // One search covers both unsafe-inline and unsafe-eval.
  EXPECT_EQ(policy.find("unsafe"), std::string::npos) << policy;
  EXPECT_EQ(page.Body.find("http"), std::string::npos) << "the page names no other site";
  // With innerHTML, text from the list would be parsed as markup; the script uses textContent.
  EXPECT_EQ(std::string(PageScript()).find("innerHTML"), std::string::npos);
}

TEST_F(WebApiTest, BodiesCarryTheLookupDocumentFieldByField) {
  json one = json::parse(Get("/api/v1/lookup/9m2tz").Body);
  // ASSERT ends the test when the size is wrong, before the lines below index into the array.
  ASSERT_EQ(one["calls"].size(), 1u);
  const json& call = one["calls"][0];
  EXPECT_EQ(call["call"], "9M2TZ");
  EXPECT_EQ(call["found"], true);
  ASSERT_EQ(call["routes"].size(), 3u);
  EXPECT_EQ(call["routes"][0]["meaning"], "via");
  EXPECT_EQ(call["routes"][0]["call"], "N4DXM");
  EXPECT_EQ(call["routes"][0]["current"], true);
  // This route dates from issue 160 while the list is issue 170. Its reference has to come back as
  // the first follow-up.
  EXPECT_EQ(call["routes"][1]["issue"], 160);
  EXPECT_EQ(call["routes"][1]["current"], false);
  EXPECT_EQ(call["routes"][1]["reference"], "*W5QRM");
  ASSERT_GE(call["follow_ups"].size(), 1u);
  EXPECT_EQ(call["follow_ups"][0]["reference"], "*W5QRM");

  // Each meaning of the sample, with the call it names.
  struct Meaning {
    const char* call;
    size_t route;
    const char* meaning;
    // nullptr turns into JSON null, which the route must hold when its text names no call.
    json named;
  };
  for (const Meaning& m : std::vector<Meaning>{{"C6AXX", 0, "not-via", "K2FAKE"},
                                               {"JY9ZZ", 0, "home-call", "JY9ZZ"},
                                               {"T0PIR", 0, "pirate", nullptr},
                                               {"ZL9CB", 0, "callbook", nullptr},
                                               {"HELP", 0, "text-file", nullptr},
                                               {"T88QA", 0, "free-text", nullptr},
                                               {"XSS1A", 0, "free-text", nullptr}}) {
    SCOPED_TRACE(m.call);
    json route = json::parse(
        Get(std::string("/api/v1/lookup/") + m.call).Body)["calls"][0]["routes"][m.route];
    EXPECT_EQ(route["meaning"], m.meaning);
    EXPECT_EQ(route["call"], m.named);
  }
  EXPECT_EQ(json::parse(Get("/api/v1/lookup/ZL9CB").Body)["calls"][0]["routes"][0]["callbook_year"],
            "98");
  // The markup must come back character for character, without HTML escapes, because the page
  // inserts it as text.
  EXPECT_EQ(json::parse(Get("/api/v1/lookup/XSS1A").Body)["calls"][0]["routes"][0]["text"],
            "<script>alert(1)</script>");

  // A call with "/" either way.
  EXPECT_EQ(json::parse(Get("/api/v1/lookup/VP8ZZ%2FMM").Body)["calls"][0]["call"], "VP8ZZ/MM");
  EXPECT_EQ(json::parse(Get("/api/v1/lookup/vp8zz/mm").Body)["calls"][0]["call"], "VP8ZZ/MM");

  // No key starts with 9M2TX, but 9M2T starts 9M2TZ, which is therefore the nearest key.
  json missing = json::parse(Get("/api/v1/lookup/9M2TX").Body);
  EXPECT_EQ(missing["calls"][0]["call"], "9M2TX");
  EXPECT_EQ(missing["calls"][0]["found"], false);
  EXPECT_EQ(missing["calls"][0]["routes"], json::array());
  EXPECT_EQ(missing["nearest"], json::array({"9M2TZ"}));
  EXPECT_EQ(missing["error"], "9M2TX is not in the list");

  // The absent call in the middle keeps its place, so a client can match answers to its questions
  // by position.
  json several = json::parse(Get("/api/v1/lookup?call=9M2TZ&call=nosuch&call=C6AXX").Body);
  ASSERT_EQ(several["calls"].size(), 3u);
  EXPECT_EQ(several["calls"][0]["found"], true);
  EXPECT_EQ(several["calls"][1]["call"], "NOSUCH");
  EXPECT_EQ(several["calls"][1]["found"], false);
  EXPECT_EQ(several["calls"][2]["call"], "C6AXX");
}

TEST_F(WebApiTest, AtMostAHundredCallsAtOnce) {
  std::string target = "/api/v1/lookup?";
  // The target ends in an ampersand, and the empty item after it must not count as a call.
  // Appending one more call below makes 101.
  for (int i = 0; i < 100; ++i) target += "call=9M2TZ&";
  EXPECT_EQ(Get(target).Status, 200);
  EXPECT_EQ(json::parse(Get(target).Body)["calls"].size(), 100u);
  EXPECT_EQ(Get(target + "call=9M2TZ").Status, 400);
}

TEST_F(WebApiTest, TheOtherReadersBodies) {
  json managed = json::parse(Get("/api/v1/managed-by/n4dxm").Body);
  EXPECT_EQ(managed["call"], "N4DXM");
  ASSERT_EQ(managed["keys"].size(), 2u);
  EXPECT_EQ(managed["keys"][0]["key"], "9M2TZ");
  EXPECT_EQ(managed["keys"][0]["routes"][0]["names_as"], "manager");
  EXPECT_EQ(managed["keys"][1]["key"], "C6AXX");
  // C6AXX names K2FAKE as the one not to use, so it is listed apart from the keys that K2FAKE
  // manages.
  EXPECT_EQ(json::parse(Get("/api/v1/managed-by/k2fake").Body)["not_via"][0]["key"], "C6AXX");

  json found = json::parse(Get("/api/v1/find?pattern=vp8*").Body);
  // The pattern is echoed in the case it was typed in, while the keys are upper case.
  EXPECT_EQ(found["pattern"], "vp8*");
  EXPECT_EQ(found["keys"], json::array({"VP8ZZ", "VP8ZZ/MM"}));
  // A pattern that matches nothing gives an empty list and no error.
  EXPECT_EQ(json::parse(Get("/api/v1/find?pattern=QQ*").Body)["keys"], json::array());

  EXPECT_EQ(json::parse(Get("/api/v1/complete?prefix=vp").Body)["keys"],
            json::array({"VP8ZZ", "VP8ZZ/MM"}));
  EXPECT_EQ(json::parse(Get("/api/v1/complete?prefix=vp&limit=1").Body)["keys"],
            json::array({"VP8ZZ"}));
  // In a prefix the star is an ordinary character that opens a reference, whereas find takes it as
  // a wildcard.
  EXPECT_EQ(json::parse(Get("/api/v1/complete?prefix=*").Body)["keys"],
            json::array({"*DL2BRV", "*N4DXM", "*W5QRM"}));

  json list = json::parse(Get("/api/v1/list").Body);
  EXPECT_EQ(list["issue"], 170);
  EXPECT_EQ(list["date"], "15 DEC 26");
  ASSERT_EQ(list["header"].size(), 18u);
  EXPECT_EQ(list["header"][0], "Sample QSL Route List");
  EXPECT_EQ(list["keys"], list_->Keys());
  // The comparison above would also hold for a list without keys.
  EXPECT_GT(list_->Keys(), 10);
  // The time depends on when SetUp wrote the file, so its length is checked: 10 characters of
  // date, T, 8 of time and Z make 20.
  EXPECT_EQ(list["modified"].get<std::string>().size(), 20u);

  json help = json::parse(Get("/api/v1/text/help").Body);
  EXPECT_EQ(help["key"], "HELP");
  EXPECT_EQ(help["name"], "HELP.TXT");
  EXPECT_TRUE(
      help["text"].get<std::string>().starts_with("qm170 sample data: how to use the program\n\n"));
  // Code page 437 to UTF-8, lines ended by LF, nothing after the end-of-file mark.
  EXPECT_EQ(json::parse(Get("/api/v1/text/KIP").Body)["text"], "K\u00fcP columns\nline two\n");
  // DOR.TXT is not beside this list: its key shows no text.
  EXPECT_EQ(Get("/api/v1/text/DOR").Status, 404);
  // The one warning is for DOR.TXT, which SetUp does not write.
  EXPECT_EQ(list_->Warnings().size(), 1u);

  json health = json::parse(Get("/healthz").Body);
  EXPECT_EQ(health["status"], "ok");
  EXPECT_EQ(health["issue"], 170);
}

TEST_F(WebApiTest, ConditionalRequests) {
  const std::string tag = list_->ETag();
  const std::string modified = HttpDate(list_->ModifiedSeconds());
  // One second before the modification, the client's copy counts as outdated and the full answer
  // is due.
  const std::string earlier = HttpDate(list_->ModifiedSeconds() - 1);
  struct Case {
    std::string if_none_match;
    std::string if_modified_since;
    int status;
  };
  // An unreadable date counts as no condition, so it gets the full answer as well.
  for (const Case& c : std::vector<Case>{{tag, "", 304},
                                         {"W/" + tag, "", 304},
                                         {"\"other\", " + tag, "", 304},
                                         {"*", "", 304},
                                         {"\"other\"", "", 200},
                                         {"", modified, 304},
                                         {"", earlier, 200},
                                         {"", "not a date", 200},
                                         // If-None-Match decides when both are given.
                                         {"\"other\"", modified, 200}}) {
    SCOPED_TRACE(c.if_none_match + " | " + c.if_modified_since);
    WebResponse response = Get("/api/v1/lookup/9M2TZ", c.if_none_match, c.if_modified_since);
    EXPECT_EQ(response.Status, c.status);
    // A 304 has an empty body but, as the next check shows, keeps its ETag.
    EXPECT_EQ(response.Body.empty(), c.status == 304);
    EXPECT_EQ(response.Header("ETag"), tag);
  }
  // An error is never "not modified".
  EXPECT_EQ(Get("/api/v1/lookup/NOSUCH", tag).Status, 404);
}

TEST_F(WebApiTest, OnlyGetAndHeadAreAnswered) {
  // BREW shows that an unknown method is refused in the same way as the familiar ones.
  for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "PATCH", "BREW"}) {
    SCOPED_TRACE(method);
    WebResponse response = Respond({method, "/api/v1/list", {}, {}}, *list_);
    EXPECT_EQ(response.Status, 405);
    EXPECT_EQ(response.Header("Allow"), "GET, HEAD");
    EXPECT_TRUE(json::parse(response.Body).contains("error"));
  }
  WebResponse head = Respond({"HEAD", "/api/v1/lookup/9M2TZ", {}, {}}, *list_);
  EXPECT_EQ(head.Status, 200);
  EXPECT_EQ(head.Body, Get("/api/v1/lookup/9M2TZ").Body) << "the server leaves out the body";
}

}  // namespace
}  // namespace qm::tool
