/*
 * Checks the answers of the page and the API without a connection: a request goes to Respond
 * together with a loaded list, and the status, headers and body that come back are compared. The
 * fixture compiles sample routes and a few awkward ones into a data file, puts text files beside
 * it and loads it afresh for each test. JSON bodies are parsed and compared by field, while pages
 * are cut down to their answer and often stripped to the text a browser would show. Tests that
 * need another version load one themselves and call Respond with it.
 */
#include "web/web_api.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "common/data_file.h"
#include "datafile/six_bit.h"
#include "list/builder.h"
#include "support/temp_directory.h"
#include "web/answer_view.h"
#include "web/utc_time.h"
#include "web/web_page.h"

namespace qm::tool {
namespace {

using nlohmann::json;

// Read in binary, so that line ends reach the tests as the file holds them. A name that cannot be
// opened gives an empty string, not an error.
std::string SourceFile(const std::string& name) {
  std::ifstream in(std::string(QM_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The text of a route that holds every character HTML gives a meaning.
constexpr const char* kQuotes = "A&B \"double\" 'single' <i>x</i>";

// The bundled sample list, with routes whose texts are markup and a portable call whose home
// call is another key, in a directory of its own with the help text beside it.
class WebApiTest : public testing::Test {
 protected:
  void SetUp() override {
    // The added routes are joined straight onto the sample, so its last line must end with a line
    // feed.
    std::string list = SourceFile("sample.routes") +
                       "XSS1A    via <script>alert(1)</script>\n"
                       "XSS2B    via " +
                       kQuotes +
                       "\n"
                       "FS/JY9ZZ via H\n";
    std::vector<uint8_t> bytes = BuildDataFile(ParseRouteList(list, "sample.routes"));
    directory_.Write("QM170.OVL", bytes);
    directory_.Write("HELP.TXT", SourceFile("HELP.TXT"));
    // Byte 81 is a u with two dots in code page 437 and byte 1A ends the text, so one file shows
    // both the conversion and the cut. DOR.TXT is not written, which causes the one warning
    // expected of this list.
    directory_.Write("KIP.TXT", std::string("K\x81P columns\r\nline two\x1a ignored"));
    // Loading reads the text files too, so a file written after this point is not seen by this
    // list.
    list_ = ServedList::Load(directory_.prefix() + "QM170.OVL");
  }

  // Goes through Respond, so that the conditions are applied as well; left empty, they change
  // nothing.
  WebResponse Get(std::string_view target, std::string_view if_none_match = {},
                  std::string_view if_modified_since = {}) const {
    return Respond({"GET", target, if_none_match, if_modified_since}, *list_);
  }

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
  // A call that the page refuses still gets HTML, while /page/answer and the API give JSON. One
  // missing call in the path is a 404, but several calls in the query give 200, since each then
  // carries its own found field. The escaped dots and slashes after /api/v1/text/ are decoded and
  // looked up as a key, which the list lacks, so no file is sought under that name.
  const std::vector<Case> cases = {
      {"/", 200, "text/html; charset=utf-8"},
      {"/?call=9M2TZ", 200, "text/html; charset=utf-8"},
      {"/?call=+9m2tz+", 200, "text/html; charset=utf-8"},
      {"/?call=NOSUCH", 404, "text/html; charset=utf-8"},
      {"/?call=%C3%A9", 400, "text/html; charset=utf-8"},
      {"/page/answer?call=9M2TZ", 200, kJson},
      {"/page/answer?call=NOSUCH", 404, kJson},
      {"/page/answer?call=K1%00ABC", 400, kJson},
      {"/page/answer", 400, kJson},
      {"/page.js", 200, "text/javascript; charset=utf-8"},
      {"/page.css", 200, "text/css; charset=utf-8"},
      {"/favicon.ico", 200, "image/x-icon"},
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
    SCOPED_TRACE(c.target);
    WebResponse response = Get(c.target);
    EXPECT_EQ(response.Status, c.status);
    EXPECT_EQ(response.Header("Content-Type"), c.type);
    EXPECT_EQ(response.Header("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(response.Header("X-Content-Type-Options"), "nosniff");
    EXPECT_FALSE(response.Header("Cache-Control").empty());
    if (c.type == kJson) {
      json body = json::parse(response.Body);
      // On success the field has to be absent, not merely empty.
      EXPECT_EQ(body.contains("error"), c.status >= 400) << response.Body;
    }
    // What depends on the list can be asked for again conditionally.
    if (c.target.starts_with("/api/v1/") && c.status == 200) {
      // The answers of the page are marked no-cache and carry neither ETag nor date, so only the
      // API's paths are held to this.
      EXPECT_EQ(response.Header("ETag"), list_->ETag());
      EXPECT_EQ(response.Header("Last-Modified"),
                UtcTime(list_->InServiceSince(), UtcTimeForm::kHttpDate));
      EXPECT_EQ(response.Header("Cache-Control"), "max-age=0, s-maxage=1");
    }
  }
}

TEST_F(WebApiTest, ThePageOnlyLoadsWhatTheServerItselfServes) {
  WebResponse page = Get("/");
  std::string policy(page.Header("Content-Security-Policy"));
  EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << policy;
  EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << policy;
  // Matches any keyword of a policy that begins so, such as unsafe-inline and unsafe-eval.
  EXPECT_EQ(policy.find("unsafe"), std::string::npos) << policy;
  EXPECT_EQ(page.Body.find("http"), std::string::npos) << "the page names no other site";
  // The script has to put texts into the page as text; innerHTML would read markup inside a route
  // as elements.
  EXPECT_EQ(std::string(PageScript()).find("innerHTML"), std::string::npos);
  EXPECT_EQ(page.Body.find("{{"), std::string::npos) << page.Body;
  // The length is given because the bytes begin with NUL: without it the string would be empty,
  // and every body starts with an empty string.
  EXPECT_TRUE(Get("/favicon.ico").Body.starts_with(std::string("\0\0\1\0", 4)));
}

// The answer that the page at "/?call=" holds, between its tags.
std::string AnswerHtml(const std::string& page) {
  const std::string start = "<div id=\"answer\" aria-live=\"polite\">";
  size_t from = page.find(start);
  size_t to = page.find("</div>\n</main>");
  // The message carries the whole page, so that a comparison that fails prints what was there.
  if (from == std::string::npos || to == std::string::npos) return "no answer in: " + page;
  // With the start tag, 36 characters long, at 100 and the end found at 150, the answer begins at
  // 136 and is 150 - 100 - 36 = 14 characters long.
  return page.substr(from + start.size(), to - from - start.size());
}

// The text a browser makes of HTML that ViewHtml wrote: the tags dropped, the references read.
std::string DomText(std::string html) {
  // The line end right after a pre tag belongs to the tag, as a browser drops it. This step has to
  // come first: the next one would take the tag alone and leave the line end in the text.
  html = std::regex_replace(html, std::regex("<pre[^>]*>\n"), "");
  html = std::regex_replace(html, std::regex("<[^>]*>"), "");
  // References are read once the tags are gone, or an escaped tag in a text would be dropped with
  // them. The ampersand comes last: read first, a text that itself spells out a reference would be
  // decoded twice.
  for (auto [reference, character] :
       {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}})
    html = std::regex_replace(html, std::regex(reference), character);
  return html;
}

// The calls the links of `html` lead to, as their data-call holds them.
std::vector<std::string> LinkedCalls(const std::string& html) {
  std::vector<std::string> calls;
  // A quote inside the value is written as a reference, so the first bare quote ends it; DomText
  // then gives back the call's own characters.
  std::regex link("data-call=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator();
       ++it)
    calls.push_back(DomText((*it)[1]));
  return calls;
}

// A route via a call links to the reference that holds where its cards go on, else to the
// call's own entry, else nowhere; a home call links to its own entry; nothing else links.
TEST_F(WebApiTest, EachRouteLinksWhereTheListHoldsAnAnswer) {
  struct Case {
    std::string call;
    int follow_up;  // -1: the call's own routes
    size_t route;
    json link;
  };
  const std::vector<Case> cases = {
      {"9M2TZ", -1, 0, "*N4DXM"},       // "via N4DXM": the reference holds the address
      {"9M2TZ", -1, 1, "*W5QRM"},       // "via *W5QRM"
      {"9M2TZ", -1, 2, nullptr},        // BUREAU
      {"9M2TZ", 0, 0, "*DL2BRV"},       // "*DL2BRV or direct"
      {"3D2QX", -1, 0, "*W5QRM"},       // a manager held inside the entry
      {"VP8ZZ/MM", -1, 0, "VP8ZZ"},     // no reference: the call's own entry
      {"A61SAMPLE/P", -1, 0, nullptr},  // neither
      {"C6AXX", -1, 0, nullptr},        // NOT via
      {"JY9ZZ", -1, 0, nullptr},        // its own home call: the answer shown
      {"FS/JY9ZZ", -1, 0, "JY9ZZ"},     // the home call's own entry
      {"T0PIR", -1, 0, nullptr},        // pirate
      {"ZL9CB", -1, 0, nullptr},        // callbook
      {"HELP", -1, 0, nullptr},         // text file
      {"T88QA", -1, 0, nullptr},        // an address
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call + " " + std::to_string(c.follow_up) + " " + std::to_string(c.route));
    // UriComponent makes the slash of VP8ZZ/MM a %2F and leaves the star of a reference as it is.
    json call = json::parse(Get("/api/v1/lookup/" + UriComponent(c.call)).Body)["calls"][0];
    // For 9M2TZ with follow-up 0 and route 0 this is the first route of the first entry it refers
    // to, not a route of 9M2TZ itself.
    const json& routes =
        c.follow_up < 0 ? call["routes"] : call["follow_ups"][c.follow_up]["routes"];
    // Reading past the end of a const array is undefined in this JSON library, so a list that is
    // too short has to stop the test here.
    ASSERT_GT(routes.size(), c.route);
    EXPECT_EQ(routes[c.route]["link"], c.link);
  }
  json managed = json::parse(Get("/api/v1/managed-by/n4dxm").Body);
  EXPECT_EQ(managed["keys"][0]["routes"][0]["link"], "*N4DXM");
  EXPECT_EQ(json::parse(Get("/api/v1/lookup/*W5QRM").Body)["calls"][0]["reference_call"], "W5QRM");
  // The field is the call behind a starred key, and null for a key that is a plain call.
  EXPECT_TRUE(
      json::parse(Get("/api/v1/lookup/9M2TZ").Body)["calls"][0]["reference_call"].is_null());

  // Every link of every answer the page shows leads to an answer.
  std::vector<std::string> keys;
  // Asks for up to 100 keys for each of 37 first characters, which gathers every key that begins
  // with one of them as long as none of them has more than 100.
  for (char first : std::string("*0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
    json completed =
        json::parse(Get("/api/v1/complete?limit=100&prefix=" + std::string(1, first)).Body);
    for (const json& key : completed["keys"]) keys.push_back(key);
  }
  // Without a floor here, and one on the links below, the loops could pass by finding nothing to
  // check.
  ASSERT_GT(keys.size(), 20u);
  size_t links = 0;
  for (const std::string& key : keys) {
    WebResponse page = Get("/?call=" + UriComponent(key));
    EXPECT_EQ(page.Status, 200) << key;
    // The whole page is searched, not only its answer, so links outside the answer are followed
    // too.
    for (const std::string& linked : LinkedCalls(page.Body)) {
      SCOPED_TRACE(key + " links to " + linked);
      ++links;
      EXPECT_EQ(Get("/api/v1/lookup/" + UriComponent(linked)).Status, 200);
    }
  }
  EXPECT_GT(links, keys.size());
}

// Each route in the words of its meaning, never the list's own forms; cards headed by the call.
TEST_F(WebApiTest, ThePageWordsEachRouteFromItsMeaning) {
  struct Case {
    std::string call;
    std::vector<std::string> shown;
    std::vector<std::string> never;
  };
  // Words of neighbouring elements run together, since DomText drops a tag without leaving a
  // blank: the heading 9M2TZ, the route via N4DXM and its issue read as one string. The NOSUCH row
  // holds only while the sample has no key that begins with N, because the search for the nearest
  // keys shortens the key down to its first letter. For 9M2TX it already stops at 9M2T, which
  // 9M2TZ shares.
  const std::vector<Case> cases = {
      {"9M2TZ",
       {"9M2TZvia N4DXMissue 170, 15 DEC 26, current", "via W5QRMissue 160, 15 FEB 26, older issue",
        "Routes the entries above refer toW5QRMvia DL2BRV or direct", "DL2BRVPostfach 12"},
       {"*"}},
      {"*W5QRM", {"W5QRMCards sent via W5QRM:via DL2BRV or direct"}, {"*"}},
      {"C6AXX", {"NOT via K2FAKE"}, {}},
      {"JY9ZZ", {"to the home call JY9ZZ"}, {"Home Call"}},
      {"T0PIR", {"T0PIRa Pirate named Zorb.  Sorry about that!issue 170"}, {"Pirate a Pirate"}},
      {"ZL9CB",
       {"callbook: edition 98 or laterissue 170", "callbook: edition 26 or laterissue 165"},
       {"CBA", "CALLBOOK", "callbook address"}},
      {"HELP",
       {"HELPtext file HELP.TXTqm170 sample data: how to use the program"},
       {"issue 170, 15 DEC 26"}},
      {"DOR", {"text file DOR.TXTtext not available"}, {"issue 170, 15 DEC 26"}},
      {"NOSUCH", {"NOSUCHNOSUCH is not in the list."}, {"Nearest"}},
      {"9M2TX", {"9M2TX is not in the list.Nearest calls: 9M2TZ"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // Only the answer is read, so that words in the title or the navigation neither satisfy a case
    // nor break it.
    std::string text = DomText(AnswerHtml(Get("/?call=" + UriComponent(c.call)).Body));
    for (const std::string& words : c.shown) EXPECT_NE(text.find(words), std::string::npos) << text;
    for (const std::string& words : c.never) EXPECT_EQ(text.find(words), std::string::npos) << text;
  }
}

// Every text and attribute the server writes is escaped, so that the browser reads back the
// characters the script would have put there as text.
TEST_F(WebApiTest, TheServerEscapesEveryTextAndAttribute) {
  using nlohmann::ordered_json;
  struct Case {
    ordered_json node;
    std::string html;
  };
  // A plain string is a text node and an object is an element. A call on a link is written twice:
  // in the address it is percent-encoded first and escaped for HTML after, which is why the single
  // quote, left alone by the first step, shows up there as a reference. A script tag in a
  // description comes out as a span, so its content stays mere text.
  const std::vector<Case> cases = {
      {"<>&\"'", "&lt;&gt;&amp;&quot;&#39;"},
      {{{"tag", "span"}, {"class", "a\"b"}, {"children", {"x<y"}}},
       "<span class=\"a&quot;b\">x&lt;y</span>"},
      {{{"tag", "a"}, {"call", "A\"<&'>/"}, {"children", {"A"}}},
       "<a href=\"/?call=A%22%3C%26&#39;%3E%2F\" data-call=\"A&quot;&lt;&amp;&#39;&gt;/\">A</a>"},
      // The parser drops the line end right after <pre>, so the text's own first one stays.
      {{{"tag", "pre"}, {"label", "a'b"}, {"children", {"\nfirst"}}},
       "<pre tabindex=\"0\" aria-label=\"a&#39;b\">\n\nfirst</pre>"},
      {{{"tag", "script"}, {"children", {"alert(1)"}}}, "<span>alert(1)</span>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node.dump());
    // ViewHtml takes a list of nodes, so each case is wrapped in an array of one.
    EXPECT_EQ(ViewHtml(ordered_json::array({c.node})), c.html);
  }

  // A route text and a call asked for, each with markup and quotes.
  std::string quotes = AnswerHtml(Get("/?call=XSS2B").Body);
  EXPECT_NE(quotes.find("A&amp;B &quot;double&quot; &#39;single&#39; &lt;i&gt;x&lt;/i&gt;"),
            std::string::npos)
      << quotes;
  // kQuotes begins with A&B, so both searches have to end at the same place; if any later
  // character were changed, the first would find nothing while the second still did.
  EXPECT_EQ(DomText(quotes).find(kQuotes), DomText(quotes).find("A&B"));
  EXPECT_EQ(AnswerHtml(Get("/?call=XSS1A").Body).find("<script"), std::string::npos);
  // The call decodes to a B in angle brackets, a double quote, X, a single quote and an ampersand.
  // The page repeats it in its title, in the value of the box and in the error, and each place has
  // to escape it.
  std::string asked = Get("/?call=%3CB%3E%22X%27%26").Body;
  EXPECT_EQ(asked.find("<B>"), std::string::npos);
  for (std::string_view escaped :
       {"<title>&lt;B&gt;&quot;X&#39;&amp; - QSL routes</title>",
        "value=\"&lt;B&gt;&quot;X&#39;&amp;\"",
        "<p class=\"error\">&quot;&lt;B&gt;&quot;X&#39;&amp;&quot; holds &quot;&lt;&quot;"})
    EXPECT_NE(asked.find(escaped), std::string::npos) << escaped << "\n" << asked;
}

// The API and the page read a call as the command line reads it: blanks at its ends dropped,
// a route marker refused with the command line's own message, and a portable call that the list
// lacks answered with its home call's routes and a line that says so.
TEST_F(WebApiTest, OneReadingOfACallAsTheCommandLineReadsIt) {
  struct Case {
    std::string target;
    int status;
    std::string error;  // the body's error; "" for none
  };
  const std::string marker =
      "\"K1=ABC\" holds \"=\", a route marker, which ends a key in the data file: leave it out "
      "of the call";
  // %3D decodes to the marker. The path, the query, the managers' list and the page all have to
  // refuse it in the same words, and blanks at the ends have to be dropped for patterns as well as
  // calls.
  const std::vector<Case> cases = {
      {"/api/v1/lookup/K1%3DABC", 400, marker},     {"/api/v1/lookup?call=K1%3DABC", 400, marker},
      {"/api/v1/managed-by/K1%3DABC", 400, marker}, {"/page/answer?call=K1%3DABC", 400, marker},
      {"/api/v1/lookup/%209m2tz%20", 200, ""},      {"/api/v1/managed-by/%20w5qrm%20", 200, ""},
      {"/api/v1/find?pattern=%209m*", 200, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    WebResponse response = Get(c.target);
    EXPECT_EQ(response.Status, c.status) << response.Body;
    json body = json::parse(response.Body);
    if (c.error.empty()) {
      EXPECT_FALSE(body.contains("error")) << response.Body;
    } else {
      EXPECT_EQ(body["error"], c.error);
    }
  }
  // An accepted call gets a 200 here even when no key names it, so the count shows that the blanks
  // were really dropped.
  EXPECT_EQ(json::parse(Get("/api/v1/managed-by/%20w5qrm%20").Body)["keys"].size(), 2u);

  // One portable call has its addition behind the home call and comes in the path, the other has
  // it in front, in small letters, and comes in the query.
  for (const char* target : {"/api/v1/lookup/9M2TZ%2FP", "/api/v1/lookup?call=dl/9m2tz"}) {
    SCOPED_TRACE(target);
    WebResponse portable = Get(target);
    EXPECT_EQ(portable.Status, 200);
    json call = json::parse(portable.Body)["calls"][0];
    json home = json::parse(Get("/api/v1/lookup/9M2TZ").Body)["calls"][0];
    // Found is true although the key itself is not in the list; home_call is what tells the client
    // whose routes it got.
    EXPECT_EQ(call["found"], true);
    EXPECT_EQ(call["home_call"], "9M2TZ");
    EXPECT_EQ(call["routes"], home["routes"]);
    EXPECT_EQ(call["follow_ups"], home["follow_ups"]);
  }
  WebResponse page = Get("/?call=9m2tz/p");
  EXPECT_EQ(page.Status, 200);
  std::string answer = AnswerHtml(page.Body);
  // Compared with its tags, because the note has to follow the heading directly, and the heading
  // has to show the call asked for rather than its home call.
  EXPECT_NE(answer.find("<h2>9M2TZ/P</h2><p class=\"note\">9M2TZ/P is not in the list; the "
                        "routes of its home call 9M2TZ:</p>"),
            std::string::npos)
      << answer;
  EXPECT_NE(DomText(answer).find("via N4DXM"), std::string::npos) << DomText(answer);
}

TEST_F(WebApiTest, UriComponentsAsTheScriptEncodesThem) {
  // The characters left alone besides letters and digits are those that JavaScript's
  // encodeURIComponent leaves alone. Text beyond ASCII is encoded byte by byte from its UTF-8
  // form, so one accented letter gives two escapes, %C3%A9.
  for (auto [text, encoded] : std::vector<std::pair<std::string, std::string>>{
           {"VP8ZZ/MM", "VP8ZZ%2FMM"},
           {"*N4DXM", "*N4DXM"},
           {"a b+c", "a%20b%2Bc"},
           {"-_.!~*'()", "-_.!~*'()"},
           {"\xc3\xa9&=?#%", "%C3%A9%26%3D%3F%23%25"}}) {
    EXPECT_EQ(UriComponent(text), encoded);
  }
}

// The script renders what /page/answer describes; the server renders the same description
// into the page.
TEST_F(WebApiTest, ThePageAndItsScriptGetOneDescription) {
  // The calls cover an entry with follow-ups, a text file, a missing key, a text with markup, and
  // a box with nothing but a blank. The last is trimmed to an empty call, which gives 200 and an
  // empty view, whereas /page/answer with no call at all is a 400.
  for (const char* call : {"9M2TZ", "HELP", "NOSUCH", "XSS2B", "%20"}) {
    SCOPED_TRACE(call);
    WebResponse page = Get(std::string("/?call=") + call);
    WebResponse view = Get(std::string("/page/answer?call=") + call);
    EXPECT_EQ(view.Status, page.Status);
    nlohmann::ordered_json described = nlohmann::ordered_json::parse(view.Body);
    EXPECT_EQ(ViewHtml(described["answer"]), AnswerHtml(page.Body));
    EXPECT_NE(page.Body.find("<title>" + EscapedHtml(described["title"].get<std::string>())),
              std::string::npos);
  }
}

// The help and the columns are offered only where the list holds them.
TEST_F(WebApiTest, TextLinksOnlyWhereTheListHoldsThem) {
  // Cuts out the navigation alone, since the answer on the same page may hold links of its own.
  auto nav = [](const std::string& page) {
    size_t from = page.find("<nav");
    return LinkedCalls(page.substr(from, page.find("</nav>") - from));
  };
  // The page and the API give the same three keys in different orders: the page has HELP first,
  // the API sorts them. DOR is among them although its file is not there, because the route in the
  // list decides, not the file.
  EXPECT_EQ(nav(Get("/").Body), (std::vector<std::string>{"HELP", "KIP", "DOR"}));
  EXPECT_EQ(json::parse(Get("/api/v1/list").Body)["text_keys"],
            json::array({"DOR", "HELP", "KIP"}));

  std::string without;
  std::istringstream sample(SourceFile("sample.routes"));
  // getline takes the line feed off, so it is put back for each line kept; the rest of the sample
  // stays as it was.
  for (std::string line; std::getline(sample, line);)
    if (!line.starts_with("HELP") && !line.starts_with("KIP") && !line.starts_with("DOR"))
      without += line + "\n";
  // A directory of its own, so that the fixture's data file is not overwritten.
  qm::test::TempDirectory directory;
  directory.Write("QM170.OVL", BuildDataFile(ParseRouteList(without, "without.routes")));
  std::shared_ptr<const ServedList> bare = ServedList::Load(directory.prefix() + "QM170.OVL");
  WebResponse page = Respond({"GET", "/", {}, {}}, *bare);
  EXPECT_EQ(nav(page.Body), std::vector<std::string>{});
  EXPECT_EQ(json::parse(Respond({"GET", "/api/v1/list", {}, {}}, *bare).Body)["text_keys"],
            json::array());
}

TEST_F(WebApiTest, BodiesCarryTheLookupDocumentFieldByField) {
  json one = json::parse(Get("/api/v1/lookup/9m2tz").Body);
  ASSERT_EQ(one["calls"].size(), 1u);
  const json& call = one["calls"][0];
  EXPECT_EQ(call["call"], "9M2TZ");
  EXPECT_EQ(call["found"], true);
  ASSERT_EQ(call["routes"].size(), 3u);
  EXPECT_EQ(call["routes"][0]["meaning"], "via");
  EXPECT_EQ(call["routes"][0]["call"], "N4DXM");
  EXPECT_EQ(call["routes"][0]["current"], true);
  EXPECT_EQ(call["routes"][1]["issue"], 160);
  EXPECT_EQ(call["routes"][1]["current"], false);
  // This route holds a starred reference, which the follow-ups then begin with. Route 0 names
  // N4DXM as a plain call, so its reference is offered as a link and does not come first there.
  EXPECT_EQ(call["routes"][1]["reference"], "*W5QRM");
  ASSERT_GE(call["follow_ups"].size(), 1u);
  EXPECT_EQ(call["follow_ups"][0]["reference"], "*W5QRM");

  // Each meaning of the sample, with the call it names.
  struct Meaning {
    const char* call;
    size_t route;
    const char* meaning;
    json named;
  };
  // XSS1A is written with via in the list, but what follows is no call, so its meaning is free
  // text and it names nobody.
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
  // The year is a string in the document; the number 98 would not compare equal.
  EXPECT_EQ(json::parse(Get("/api/v1/lookup/ZL9CB").Body)["calls"][0]["routes"][0]["callbook_year"],
            "98");
  EXPECT_EQ(json::parse(Get("/api/v1/lookup/XSS1A").Body)["calls"][0]["routes"][0]["text"],
            "<script>alert(1)</script>");

  // A call with "/" either way.
  EXPECT_EQ(json::parse(Get("/api/v1/lookup/VP8ZZ%2FMM").Body)["calls"][0]["call"], "VP8ZZ/MM");
  // All of the path after the prefix is the call, so a bare slash does not split it.
  EXPECT_EQ(json::parse(Get("/api/v1/lookup/vp8zz/mm").Body)["calls"][0]["call"], "VP8ZZ/MM");

  // Shortening 9M2TX to 9M2T finds the one key 9M2TZ. A missing call keeps the shape of a lookup
  // document, with an empty list of routes, and gains the error and the nearest keys beside it.
  json missing = json::parse(Get("/api/v1/lookup/9M2TX").Body);
  EXPECT_EQ(missing["calls"][0]["call"], "9M2TX");
  EXPECT_EQ(missing["calls"][0]["found"], false);
  EXPECT_EQ(missing["calls"][0]["routes"], json::array());
  EXPECT_EQ(missing["nearest"], json::array({"9M2TZ"}));
  EXPECT_EQ(missing["error"], "9M2TX is not in the list");

  // Answers stand in the order of the calls in the query, and a missing one keeps its place, so a
  // client can match them by position.
  json several = json::parse(Get("/api/v1/lookup?call=9M2TZ&call=nosuch&call=C6AXX").Body);
  ASSERT_EQ(several["calls"].size(), 3u);
  EXPECT_EQ(several["calls"][0]["found"], true);
  EXPECT_EQ(several["calls"][1]["call"], "NOSUCH");
  EXPECT_EQ(several["calls"][1]["found"], false);
  EXPECT_EQ(several["calls"][2]["call"], "C6AXX");
}

TEST_F(WebApiTest, AtMostAHundredCallsAtOnce) {
  std::string target = "/api/v1/lookup?";
  // The same call a hundred times also shows that repeats are answered one by one and not merged.
  // The & left at the end adds no call, so the target still holds exactly 100.
  for (int i = 0; i < 100; ++i) target += "call=9M2TZ&";
  EXPECT_EQ(Get(target).Status, 200);
  EXPECT_EQ(json::parse(Get(target).Body)["calls"].size(), 100u);
  // The call appended here is number 101, which refuses the whole request rather than cutting it
  // short.
  EXPECT_EQ(Get(target + "call=9M2TZ").Status, 400);
}

TEST_F(WebApiTest, TheOtherReadersBodies) {
  json managed = json::parse(Get("/api/v1/managed-by/n4dxm").Body);
  EXPECT_EQ(managed["call"], "N4DXM");
  ASSERT_EQ(managed["keys"].size(), 2u);
  EXPECT_EQ(managed["keys"][0]["key"], "9M2TZ");
  EXPECT_EQ(managed["keys"][0]["routes"][0]["names_as"], "manager");
  EXPECT_EQ(managed["keys"][1]["key"], "C6AXX");
  // A call that cards must not go to is listed apart from the managers, so that C6AXX is not taken
  // as managed by K2FAKE.
  EXPECT_EQ(json::parse(Get("/api/v1/managed-by/k2fake").Body)["not_via"][0]["key"], "C6AXX");

  json found = json::parse(Get("/api/v1/find?pattern=vp8*").Body);
  // The pattern comes back as it was typed, in small letters, while the keys it matches are in
  // capitals.
  EXPECT_EQ(found["pattern"], "vp8*");
  EXPECT_EQ(found["keys"], json::array({"VP8ZZ", "VP8ZZ/MM"}));
  // No match is a good answer with an empty list, not an error.
  EXPECT_EQ(json::parse(Get("/api/v1/find?pattern=QQ*").Body)["keys"], json::array());

  EXPECT_EQ(json::parse(Get("/api/v1/complete?prefix=vp").Body)["keys"],
            json::array({"VP8ZZ", "VP8ZZ/MM"}));
  EXPECT_EQ(json::parse(Get("/api/v1/complete?prefix=vp&limit=1").Body)["keys"],
            json::array({"VP8ZZ"}));
  // A prefix has no wildcards: the star here is the first character of the references, whereas a
  // pattern of a star alone is refused.
  EXPECT_EQ(json::parse(Get("/api/v1/complete?prefix=*").Body)["keys"],
            json::array({"*DL2BRV", "*N4DXM", "*W5QRM"}));

  json list = json::parse(Get("/api/v1/list").Body);
  EXPECT_EQ(list["issue"], 170);
  EXPECT_EQ(list["date"], "15 DEC 26");
  ASSERT_EQ(list["header"].size(), 18u);
  EXPECT_EQ(list["header"][0], "Sample QSL Route List");
  EXPECT_EQ(list["keys"], list_->Keys());
  EXPECT_GT(list_->Keys(), 10);
  // A time such as 2026-12-25T05:00:00Z is 20 characters long.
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
  // This 404 has a body of its own instead of the usual error document: it also names the key and
  // the file, so the whole of it is compared.
  EXPECT_EQ(json::parse(Get("/api/v1/text/DOR").Body),
            json::parse(R"({"key": "DOR", "name": "DOR.TXT", "error": "text not available"})"));
  // HELP.TXT and KIP.TXT are there, so only the third text file is warned about.
  ASSERT_EQ(list_->Warnings().size(), 1u);
  EXPECT_EQ(list_->Warnings()[0], directory_.prefix() +
                                      "DOR.TXT is not there: its route shows \"text not "
                                      "available\"; put it beside the data file and send SIGHUP "
                                      "to read it");
  EXPECT_EQ(list["source"], "installed");

  std::shared_ptr<const ServedList> sample =
      ServedList::Load(directory_.prefix() + "QM170.OVL", {.Source = ListSource::kSample});
  EXPECT_EQ(json::parse(Respond({"GET", "/api/v1/list", {}, {}}, *sample).Body)["source"],
            "sample");
}

// The last modification is the time in service, never ahead of the clock, which a restored
// older file cannot take back; one put in service within the second of another is never 304 by
// its date.
TEST_F(WebApiTest, LastModifiedIsTheTimeInServiceNotTheFilesTime) {
  const std::string path = directory_.prefix() + "QM170.OVL";
  // Both the access and the modification time are set, to a second long before the list was
  // loaded, as a file restored from a backup would have.
  timespec long_ago[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), long_ago, 0), 0);
  // OtherInServiceUntil passes on the second of the version before; the new one may not start
  // ahead of it, however old its file looks.
  std::shared_ptr<const ServedList> restored =
      ServedList::Load(path, {.OtherInServiceUntil = list_->InServiceSince()});
  EXPECT_GE(restored->InServiceSince(), list_->InServiceSince());
  EXPECT_LE(restored->InServiceSince(), std::time(nullptr));
  // Two loads within one second get the same date, and then the mark has to be set; a later second
  // tells the versions apart without it.
  EXPECT_TRUE(restored->InServiceSince() > list_->InServiceSince() ||
              restored->MayShareItsSecond());
  WebResponse answer = Respond({"GET", "/api/v1/lookup/9M2TZ", {}, {}}, *restored);
  EXPECT_EQ(answer.Header("Last-Modified"),
            UtcTime(restored->InServiceSince(), UtcTimeForm::kHttpDate));
  // The date comes from the fixture's list and is sent to the restored one. If the restored list
  // started in a later second, the date is too old for a 304; if both share the second, the mark
  // keeps the date from being believed. Either way the full answer is sent.
  EXPECT_EQ(
      Respond(
          {"GET", "/api/v1/lookup/9M2TZ", {}, Get("/api/v1/lookup/9M2TZ").Header("Last-Modified")},
          *restored)
          .Status,
      200);
}

// Text files are read once with the version, bounded in size; a name that leads out of the
// directory refuses the version and is never read.
TEST_F(WebApiTest, TextFilesAreBoundedAndNeverLeaveTheDirectory) {
  const std::string path = directory_.prefix() + "QM170.OVL";
  // A single byte over the limit is enough for the text to be left out, while the version itself
  // still loads.
  directory_.Write("HELP.TXT", std::string(kLongestServedTextFile + 1, 'x'));
  std::shared_ptr<const ServedList> list = ServedList::Load(path);
  EXPECT_EQ(json::parse(Respond({"GET", "/api/v1/text/HELP", {}, {}}, *list).Body)["error"],
            "text not available");
  std::string warnings;
  for (const std::string& warning : list->Warnings()) warnings += warning + "\n";
  EXPECT_NE(warnings.find("HELP.TXT is longer than the 1 MiB served"), std::string::npos)
      << warnings;
  // The data file is the same for both lists and only HELP.TXT differs, so clients that hold the
  // old text are not told that it is unchanged.
  EXPECT_NE(list->ETag(), list_->ETag()) << "the text files are part of the version";
  // Each line is 1022 + 2 = 1024 bytes, so 1024 of them make exactly 1 MiB and the loop stops
  // right at the limit, not past it. A file of that size must still be served.
  std::string line = std::string(1022, 'x') + "\r\n";
  std::string longest;
  while (longest.size() < kLongestServedTextFile) longest += line;
  directory_.Write("HELP.TXT", longest);
  // The list is a temporary that lives until the end of this statement, long enough for the
  // answer's status to be read.
  EXPECT_EQ(Respond({"GET", "/api/v1/text/HELP", {}, {}}, *ServedList::Load(path)).Status, 200);

  // The builder refuses such a name, so the name is put into a built file's call cell.
  std::vector<uint8_t> bytes = BuildDataFile(
      ParseRouteList("date 170 = 15 DEC 26\nK1ABC via W2XYZ\nLEAK file ABSECRET.TXT\n", "l"));
  // The coding of a call cell depends on a bias that belongs to the data file, so the file is
  // loaded from memory first to learn it.
  MemoryFileSystem files;
  files.Add("QM170.OVL", bytes);
  CharBias bias = LoadServedIssue(files, "QM170.OVL").Bias;
  CallRecordBytes sound = EncodeCallCell("ABSECRET.TXT", bias);
  // Both names are 12 characters long, as the replacement has to fill the same cell and leave the
  // rest of the file as it is.
  CallRecordBytes leading_out = EncodeCallCell("../SECRET.TX", bias);
  auto cell = std::search(bytes.begin(), bytes.end(), sound.begin(), sound.end());
  ASSERT_NE(cell, bytes.end());
  std::copy(leading_out.begin(), leading_out.end(), cell);
  qm::test::TempDirectory served;
  served.Write("QM170.OVL", bytes);
  // The directory has to exist, or the path through it and back would not resolve.
  std::filesystem::create_directory(served.path() / "sub");
  served.Write("SECRET.TX", std::string("secret\r\n"));
  try {
    ServedList::Load(served.prefix() + "sub/../QM170.OVL");
    ADD_FAILURE() << "a text file's name that leads out of the directory was served";
  } catch (const std::runtime_error& error) {
    // The message is matched, so that a refusal for another reason, such as a data file damaged by
    // the change, does not pass for this one.
    EXPECT_NE(std::string(error.what())
                  .find("LEAK names the text file ../SECRET.TX, a name that "
                        "leads out of the data file's directory"),
              std::string::npos)
        << error.what();
  }
}

TEST_F(WebApiTest, ConditionalRequests) {
  const std::string tag = list_->ETag();
  const std::string modified = UtcTime(list_->InServiceSince(), UtcTimeForm::kHttpDate);
  const std::string earlier = UtcTime(list_->InServiceSince() - 1, UtcTimeForm::kHttpDate);
  const std::string ahead = UtcTime(std::time(nullptr) + 3600, UtcTimeForm::kHttpDate);
  struct Case {
    std::string if_none_match;
    std::string if_modified_since;
    int status;
  };
  // A date counts only if it lies between the version's start and the clock's time: a second too
  // early and an hour ahead both get the full answer. The date of the start itself gives 304
  // because this list was loaded with no word of another version in its second.
  for (const Case& c : std::vector<Case>{{tag, "", 304},
                                         {"W/" + tag, "", 304},
                                         {"\"other\", " + tag, "", 304},
                                         {"*", "", 304},
                                         {"\"other\"", "", 200},
                                         {"", modified, 304},
                                         {"", earlier, 200},
                                         {"", ahead, 200},
                                         {"", "not a date", 200},
                                         // If-None-Match decides when both are given.
                                         {"\"other\"", modified, 200}}) {
    SCOPED_TRACE(c.if_none_match + " | " + c.if_modified_since);
    WebResponse response = Get("/api/v1/lookup/9M2TZ", c.if_none_match, c.if_modified_since);
    EXPECT_EQ(response.Status, c.status);
    EXPECT_EQ(response.Body.empty(), c.status == 304);
    // A 304 loses only its body; the headers stay, so the client can go on asking with the same
    // tag.
    EXPECT_EQ(response.Header("ETag"), tag);
  }
  // An error is never "not modified".
  EXPECT_EQ(Get("/api/v1/lookup/NOSUCH", tag).Status, 404);
  // A version that another may have gone into service beside within its second: its date
  // cannot tell them apart, its ETag can.
  std::shared_ptr<const ServedList> beside = ServedList::Load(
      directory_.prefix() + "QM170.OVL", {.OtherInServiceUntil = std::time(nullptr) + 60});
  // The other version's time was put a minute ahead of the clock, so this holds however fast or
  // slowly the test runs.
  ASSERT_TRUE(beside->MayShareItsSecond());
  const std::string its_date = UtcTime(beside->InServiceSince(), UtcTimeForm::kHttpDate);
  EXPECT_EQ(Respond({"GET", "/api/v1/lookup/9M2TZ", {}, its_date}, *beside).Status, 200);
  EXPECT_EQ(Respond({"GET", "/api/v1/lookup/9M2TZ", beside->ETag(), {}}, *beside).Status, 304);
}

TEST_F(WebApiTest, OnlyGetAndHeadAreAnswered) {
  // The method is judged before the target is parsed, so a made-up one such as BREW gets the same
  // 405 and Allow header as the known ones.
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
