// A list's monthly issue as its maintainer makes it: the header its users see, what changed
// since the last issue, and a generated list that checks.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/process_harness.h"
#include "support/temp_directory.h"
#include "web/served_list.h"
#include "web/web_api.h"

namespace qm::test {
namespace {

// Takes a route list through the steps of an issue with the real qmtool binary (import or
// generate, build, check, diff) and compares statuses, messages and files with exact expectations.
// Run starts qmtool in the test's temporary directory, so each step finds by relative name what
// earlier ones wrote there. Banner and Subtitle then look at a built data file from the user's
// side, one through qm170 and one through the web API called in-process. Both need the data file
// in a subdirectory of that temporary directory, so the commands that build it come first.
class ListIssueTest : public ::testing::Test {
 protected:
  ToolRun Run(const std::vector<std::string>& arguments) {
    return RunTool(QMTOOL_BINARY, arguments, dir_.path().string());
  }

  // qm170's banner over the data file in `directory`: its first three lines, CR LF kept off.
  std::vector<std::string> Banner(const std::string& directory) {
    ProcessResult run =
        RunProcess(QM170_BINARY, {"K1ABC"}, "", dir_.prefix() + directory + "/", dir_.path());
    std::vector<std::string> lines;
    // Stops after three lines or at the first missing CR LF, so a run that fails early gives a
    // shorter vector and a failed comparison, not a read past the end.
    for (size_t at = 0; lines.size() < 3;) {
      size_t end = run.output.find("\r\n", at);
      if (end == std::string::npos) break;
      lines.push_back(run.output.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }

  // The subtitle the page shows, from the API's list answer as the page's script joins it: the
  // header's elements 1 and 3, the issue and its date, the empty ones left out.
  std::string Subtitle(const std::string& directory) {
    auto list = tool::ServedList::Load(dir_.prefix() + directory + "/QM170.OVL");
    tool::WebResponse response = tool::Respond({"GET", "/api/v1/list", {}, {}}, *list);
    EXPECT_EQ(response.Status, 200);
    nlohmann::json body = nlohmann::json::parse(response.Body);
    std::string date = body["date"];
    // Cuts the padding after the date: in "15 DEC 26 " the last nonblank is at 8, so erasing
    // starts at 9. For a date of blanks only the search gives npos, which wraps to 0 when 1 is
    // added, and the string becomes empty.
    date.erase(date.find_last_not_of(' ') + 1);
    std::string subtitle;
    // The JSON array counts from 0, so indexes 0 and 2 are header elements 1 and 3.
    for (const std::string& part :
         {body["header"][0].get<std::string>(), body["header"][2].get<std::string>(),
          "Issue " + std::to_string(body["issue"].get<int>()), date}) {
      // The separator goes before a part only when something is already there, so an empty element
      // leaves no stray comma.
      if (!part.empty()) subtitle += (subtitle.empty() ? "" : ", ") + part;
    }
    return subtitle;
  }

  // Each test gets a new fixture and so its own empty directory, which lets tests reuse names such
  // as LIST.csv and QM170.OVL.
  qm::test::TempDirectory dir_;
};

// The newest month becomes issue 170, dated the first of that month, which is where "01 DEC 26" in
// the imported banners comes from.
const std::string kManagerList = "K1ABC;W2XYZ;2026-12\nK1ABC;W3ABC;2026-06\n";

// Each way a list comes by its header, against what its users are greeted with: qm170's
// banner and the page's subtitle (the cluster command's full form shows qm170's banner as it
// is: tests/cluster/node_test.pl).
TEST_F(ListIssueTest, TheBannerAndThePageShowTheHeaderTheListStatesOrANeutralOne) {
  dir_.Write("LIST.csv", kManagerList);
  // Mixes a comment, a blank line and CR LF ends, which a header file may hold, and leaves out
  // element 2, the issue number.
  dir_.Write("header.routes",
             "# The club's own header, kept from issue to issue.\r\n"
             "header 1 = DX Club QSL List\r\n\r\nheader 3 = Monthly issue\r\n"
             "header 4 = Compiled from the members' reports\r\n"
             "header 5 = club edition\r\n");
  // Has no header 5, so the third banner line of this case shows the neutral wording "QSL route
  // lookup."
  dir_.Write("stated.routes",
             "header 1 = Island QSL Routes\nheader 3 = Spring edition\nheader 4 = "
             "Checked by the editors\ndate 170 = 15 DEC 26\nK1ABC via W2XYZ\n");
  struct Case {
    std::string name;
    std::vector<std::vector<std::string>> commands;  // run in a directory of the case's name
    std::vector<std::string> banner;
    std::string subtitle;
  };
  // An absolute path, because the commands run in the temporary directory and not in the source
  // tree.
  const std::string sample = std::string(QM_SOURCE_DIR) + "/data/sample.routes";
  // In the banners, element 1 stands with the issue and date on the first line, elements 3 and 4
  // are joined by a period and two blanks on the second, and element 5 ends the third. The "none"
  // row shows the neutral text for a list that states no header at all.
  const std::vector<Case> cases = {
      {"stated",
       {{"build", "-q", "stated.routes", "-o", "stated/QM170.OVL"}},
       {"***Island QSL Routes, Issue 170, 15 DEC 26***", "Spring edition.  Checked by the editors",
        "QM170.EXE: QSL route lookup."},
       "Island QSL Routes, Spring edition, Issue 170, 15 DEC 26"},
      {"imported",
       {{"import", "-q", "LIST.csv", "--header", "header.routes", "-o", "imported.routes"},
        {"build", "-q", "imported.routes", "-o", "imported/QM170.OVL"}},
       {"***DX Club QSL List, Issue 170, 01 DEC 26***",
        "Monthly issue.  Compiled from the members' reports", "QM170.EXE: club edition."},
       "DX Club QSL List, Monthly issue, Issue 170, 01 DEC 26"},
      {"none",
       {{"import", "-q", "LIST.csv", "-o", "none.routes"},
        {"build", "-q", "none.routes", "-o", "none/QM170.OVL"}},
       {"***QSL Route List, Issue 170, 01 DEC 26***",
        "Routes for radio amateurs.  Check a route before you send a card",
        "QM170.EXE: QSL route lookup."},
       "QSL Route List, Routes for radio amateurs, Issue 170, 01 DEC 26"},
      {"generated",
       {{"generate", "-q", "-o", "generated.routes"},
        {"build", "-q", "generated.routes", "-o", "generated/QM170.OVL"}},
       {"***QSL Route List (generated), Issue 170, 15 DEC 26***",
        "Synthetic routes.  Synthetic data, not for real QSL traffic",
        "QM170.EXE: QSL route lookup."},
       "QSL Route List (generated), Synthetic routes, Issue 170, 15 DEC 26"},
      {"sample",
       {{"build", "-q", sample, "-o", "sample/QM170.OVL"}},
       {"***Sample QSL Route List, Issue 170, 15 DEC 26***",
        "Synthetic sample data.  Every call and address in it is invented",
        "QM170.EXE: QSL route lookup, sample edition."},
       "Sample QSL Route List, Synthetic sample data, Issue 170, 15 DEC 26"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made before the commands run, since the build step writes its QM170.OVL into it.
    std::filesystem::create_directory(dir_.path() / c.name);
    for (const std::vector<std::string>& command : c.commands) {
      ToolRun run = Run(command);
      // Stops the test at the first failed command, because the later commands and both checks
      // read what it should have written.
      ASSERT_EQ(run.status, 0) << run.err;
    }
    EXPECT_EQ(Banner(c.name), c.banner);
    EXPECT_EQ(Subtitle(c.name), c.subtitle);
  }
}

TEST_F(ListIssueTest, ImportRefusesAHeaderFileThatHoldsMoreThanAHeaderOrOneBuildWouldRefuse) {
  dir_.Write("LIST.csv", kManagerList);
  dir_.Write("bad.routes",
             "# not only a header\nheader 2 = 171\nK1ABC via W2XYZ\ndate 170 = 15 DEC 26\n"
             "header 4 = two  blanks\nheader 5\n");
  ToolRun run = Run({"import", "LIST.csv", "--skip-bad", "--header", "bad.routes", "-o", "x"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.err,
      "bad.routes:2: header 2, the issue, is \"171\", but qm170 reads only issue 170: write "
      "header 2 = 170\n"
      "bad.routes:3: a header file holds header lines (header N = TEXT) and comments only, and "
      "this is a route of \"K1ABC\": routes come from the manager list; remove it\n"
      "bad.routes:4: a header file holds header lines (header N = TEXT) and comments only, and "
      "this is the date of issue 170: the dates come from the months of the manager list; "
      "remove it\n"
      "bad.routes:5: header 4 holds two blanks in a row, which the file shrinks to one: write "
      "one blank\n"
      "bad.routes:6: expected \"=\" after the header element, found \"\": write header 5 = TEXT\n"
      "bad.routes: 5 errors, nothing written\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "x"));
  EXPECT_EQ(Run({"import", "LIST.csv", "--header", "nosuch.routes", "-o", "x"}).status, 1);
  dir_.Write("good.routes", "header 1 = Ours\n");
  // Naming the header file as the output as well is refused, and the read below proves that its
  // text was not overwritten.
  EXPECT_EQ(Run({"import", "LIST.csv", "--header", "good.routes", "-o", "good.routes"}).status, 1);
  std::ifstream kept(dir_.path() / "good.routes", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "header 1 = Ours\n");
  // An empty file name gives status 2, unlike the status 1 of a header file that cannot be found
  // or used.
  EXPECT_EQ(Run({"import", "LIST.csv", "--header", "", "-o", "x"}).status, 2);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "x"));
}

TEST_F(ListIssueTest, GenerateBuildAndCheckPassInARow) {
  ToolRun generate = Run({"generate", "--seed", "1", "-o", "full.routes"});
  ASSERT_EQ(generate.status, 0) << generate.err;
  EXPECT_EQ(generate.out, "full.routes written; HELP.TXT, KIP.TXT and DOR.TXT written beside it\n");
  ASSERT_EQ(Run({"build", "-q", "full.routes", "-o", "QM170.OVL"}).status, 0);
  ToolRun check = Run({"check", "QM170.OVL"});
  EXPECT_EQ(check.status, 0) << check.out;
  // The counts are exact for seed 1, so a change to what the generator produces or how the builder
  // lays out records shows up here and the numbers must be updated with it. The 3 text files are
  // those that generate wrote beside the list.
  EXPECT_EQ(check.out, "QM170.OVL: 20359 records, 16403 keys, 3 text files, no problems\n");

  // A text file that is there already is the maintainer's, in any letter case qm170 finds.
  dir_.Write("HELP.TXT", "our own help\r\n");
  // Sets up the three outcomes: HELP.TXT is present with other contents, KIP.TXT is absent and has
  // to be written again, and the third file is present only as dor.txt. Removing DOR.TXT leaves
  // dor.txt in place where file names are case-sensitive.
  std::filesystem::remove(dir_.path() / "KIP.TXT");
  dir_.Write("dor.txt", "our own column\r\n");
  std::filesystem::remove(dir_.path() / "DOR.TXT");
  generate = Run({"generate", "-o", "full.routes"});
  EXPECT_EQ(generate.status, 0) << generate.err;
  EXPECT_EQ(generate.out,
            "full.routes written; KIP.TXT written beside it; HELP.TXT and DOR.TXT there already, "
            "left as they are\n");
  std::ifstream help(dir_.path() / "HELP.TXT", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(help), {}), "our own help\r\n");
  // A second copy in capitals beside dor.txt would mean that the maintainer's own file had not
  // been recognized.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "DOR.TXT"));
  // The data file from the first list still checks with the maintainer's own texts beside it.
  EXPECT_EQ(Run({"check", "-q", "QM170.OVL"}).status, 0);

  // On standard output the list names the text files it leaves to the maintainer, and no file
  // is written.
  TempDirectory empty;
  // Runs in a directory of its own, so the check below that it is still empty covers anything the
  // command might write.
  ChildProgram printed(QMTOOL_BINARY, {"generate"}, empty.path().string(), std::nullopt);
  printed.CloseStdin();
  ASSERT_TRUE(printed.Wait());
  EXPECT_NE(printed.stdout_text().find("It names the text files HELP.TXT, KIP.TXT and DOR.TXT"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

// Two issues given as data files or route lists, in every form: the exit status as diff(1)
// gives it, and what each form holds.
TEST_F(ListIssueTest, DiffTellsTheSameFromChangedFromUnreadable) {
  const std::string december = "date 170 = 15 DEC 26\ndate 169 = 15 NOV 26\n";
  // K1ABC goes by way of *W3ABC, so a new address under *W3ABC changes that key alone, and diff
  // adds "named by K1ABC" to show whom it affects.
  const std::string routes = "K1ABC via *W3ABC\nK2ABC via W2XYZ\nK3ABC issue 169 via BUREAU\n";
  dir_.Write("old.routes", december + "*W3ABC via Box 1\n" + routes);
  dir_.Write("new.routes", december + "*W3ABC via Box 2\n" + routes);
  // The same routes, of the same dates, a month on and one issue further back.
  dir_.Write("next-month.routes",
             "date 170 = 15 JAN 27\ndate 169 = 15 DEC 26\ndate 168 = 15 NOV 26\n"
             "*W3ABC issue 169 via Box 1\nK1ABC issue 169 via *W3ABC\n"
             "K2ABC issue 169 via W2XYZ\nK3ABC issue 168 via BUREAU\n");
  // Only the older route renumbered, under the same issue date.
  dir_.Write("moved.routes",
             "date 170 = 15 DEC 26\ndate 168 = 15 NOV 26\n*W3ABC via Box 1\n"
             "K1ABC via *W3ABC\nK2ABC via W2XYZ\nK3ABC issue 168 via BUREAU\n");
  dir_.Write("broken.routes", december + "K1ABC vai W2XYZ\nK2ABC via W2XYZ\n");
  dir_.Write("garbage.OVL", std::string(1000, '\0') + "not a data file");
  // Builds both issues as data files too, so that the rows can compare list with list, file with
  // file and one with the other and expect the same text.
  ASSERT_EQ(Run({"build", "-q", "old.routes", "-o", "old.OVL"}).status, 0);
  ASSERT_EQ(Run({"build", "-q", "new.routes", "-o", "new.OVL"}).status, 0);
  std::filesystem::create_directory(dir_.path() / "adir");

  const std::string changed =
      "changed *W3ABC\n"
      "  before  170  15 DEC 26  current  text     Box 1\n"
      "  after   170  15 DEC 26  current  text     Box 2\n"
      "  named by K1ABC\n"
      "0 keys added, 0 removed, 1 changed\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;  // the start of standard error
  };
  // Issues are matched by date, not by number. In moved.routes 15 NOV 26 goes from issue 169 to
  // 168 and nothing else differs, so the status is 0 in spite of the note. In next-month.routes
  // the four routes move back one issue in the same way, but the date of the current issue itself
  // changes, which makes the status 1.
  const std::vector<Case> cases = {
      {{"diff", "old.routes", "old.routes"}, 0, "", ""},
      {{"diff", "old.OVL", "old.routes"}, 0, "", ""},
      {{"diff", "old.routes", "new.routes"}, 1, changed, ""},
      {{"diff", "old.OVL", "new.OVL"}, 1, changed, ""},
      {{"diff", "old.routes", "new.OVL"}, 1, changed, ""},
      {{"diff", "old.OVL", "moved.routes"},
       0,
       "renumbered: 1 route unchanged under other issues of the same dates: each 1 issue further "
       "back (issue 169 of 15 NOV 26 is now 168)\n",
       ""},
      {{"diff", "old.OVL", "next-month.routes"},
       1,
       "issue date: \"15 DEC 26\" -> \"15 JAN 27\"\n"
       "renumbered: 4 routes unchanged under other issues of the same dates: each 1 issue "
       "further back (issue 170 of 15 DEC 26 is now 169)\n"
       "0 keys added, 0 removed, 0 changed\n",
       ""},
      {{"diff", "old.routes", "nosuch.routes"}, 2, "", "qmtool: nosuch.routes: "},
      {{"diff", "adir", "old.routes"}, 2, "", "qmtool: adir: is a directory"},
      {{"diff", "garbage.OVL", "old.routes"}, 2, "", "qmtool: garbage.OVL: not a data file"},
      {{"diff", "old.routes", "broken.routes"},
       2,
       "",
       "broken.routes:3: expected \"via\", \"not\" or \"file\" after the key K1ABC"},
      {{"diff", "--csv", "--json", "old.routes", "new.routes"}, 2, "", ""},
      {{"diff", "old.routes"}, 2, "", ""},
  };
  for (const Case& c : cases) {
    std::string command;
    for (const std::string& argument : c.arguments) command += " " + argument;
    SCOPED_TRACE(command);
    ToolRun run = Run(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    // An empty expected text matches any output, so this proves nothing for rows without a
    // message; the check below requires silence for statuses 0 and 1, while the two usage rows are
    // held to their status and an empty standard output.
    EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
    if (c.status < 2) {
      EXPECT_EQ(run.err, "");
    }
  }

  // Compares a data file with a route list, so the JSON form is tested across both kinds of input
  // as well.
  ToolRun json = Run({"diff", "--json", "old.OVL", "new.routes"});
  EXPECT_EQ(json.status, 1);
  nlohmann::json document = nlohmann::json::parse(json.out);
  EXPECT_EQ(document["same"], false);
  EXPECT_EQ(document["keys"][0]["key"], "*W3ABC");
  EXPECT_EQ(document["keys"][0]["before"][0]["text"], "Box 1");
  EXPECT_EQ(document["keys"][0]["after"][0]["text"], "Box 2");
  EXPECT_EQ(document["keys"][0]["named_by"], nlohmann::json::array({"K1ABC"}));
  json = Run({"diff", "--json", "old.routes", "old.OVL"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(nlohmann::json::parse(json.out)["same"], true);

  ToolRun csv = Run({"diff", "--csv", "old.OVL", "new.OVL"});
  EXPECT_EQ(csv.status, 1);
  EXPECT_EQ(csv.out,
            "change,key,side,issue,date,current,kind,meaning,call,text\r\n"
            "changed,*W3ABC,before,170,15 DEC 26,current,text,free-text,,Box 1\r\n"
            "changed,*W3ABC,after,170,15 DEC 26,current,text,free-text,,Box 2\r\n");
  // A renumbering has no key, so that column stays empty, and its before and after rows differ
  // only in the issue, 169 against 168. The status stays 0, as in the text form.
  csv = Run({"diff", "--csv", "old.OVL", "moved.routes"});
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.out,
            "change,key,side,issue,date,current,kind,meaning,call,text\r\n"
            "renumbered,,before,169,15 NOV 26,,,,,1\r\n"
            "renumbered,,after,168,15 NOV 26,,,,,1\r\n");
}

}  // namespace
}  // namespace qm::test
