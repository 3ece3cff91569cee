// qmtool as a list maintainer runs it: what it prints, what it refuses, what it leaves alone.
#include <gtest/gtest.h>

#include "support/process_harness.h"
#include "support/temp_directory.h"

namespace qm::test {
namespace {

// The tests run the qmtool binary as a child process on small files in a temporary directory and
// judge it by its exit status, its two output streams and the files it leaves or does not leave.
// Steps within a test build on one another: a route list becomes QM170.OVL, which later runs
// check, dump, export or hand to qm170. The statuses asserted are 0 for success, 1 when a file's
// content or the output path stops the work, and 2 for a command line that cannot be used. Many
// messages are compared word for word, so rewording one in the tool means changing it here too.
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Binary mode keeps every byte, so comparisons hold for data files as well as text. A file that
// cannot be opened gives an empty string rather than a failure.
std::string Contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

class QmtoolTest : public ::testing::Test {
 protected:
  // The tests name files relative to dir_, so the tool must run with that directory as its working
  // directory; the messages then quote the short names just as they were given.
  ToolRun Run(const std::vector<std::string>& arguments) {
    return RunTool(QMTOOL_BINARY, arguments, dir_.path().string());
  }

  // GoogleTest constructs a new fixture for each test, so files written here are seen by later
  // runs of the same test but not by another test.
  TempDirectory dir_;
};

TEST_F(QmtoolTest, SaysWhatItIsAndWhatItKnows) {
  ToolRun unknown = Run({"chek"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("there is no command \"chek\"; did you mean \"check\"?"),
            std::string::npos)
      << unknown.err;
  // Only the start of the command list is matched: import and export are commands too, as the loop
  // below shows, but their place in this message is not pinned.
  EXPECT_NE(unknown.err.find("The commands are build, dump, check, generate"), std::string::npos)
      << unknown.err;
  ToolRun version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("qmtool ")) << version.out;
  // The exit statuses are explained once in the general help and, as the loop below checks, not
  // repeated in the help of a single command.
  EXPECT_EQ(Occurrences(Run({"--help"}).out, "Exit status"), 1U);
  for (const char* command : {"build", "dump", "check", "generate", "import", "export"}) {
    ToolRun help = Run({command, "--help"});
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_EQ(Occurrences(help.out, "Exit status"), 0U) << help.out;
    EXPECT_NE(help.out.find("Usage: qmtool " + std::string(command)), std::string::npos);
  }
}

TEST_F(QmtoolTest, BuildWritesNothingOnAFaultAndSaysWhatItWroteOtherwise) {
  dir_.Write("bad.routes", "date 170 = 15 DEC 26\nK1ABC vai W2XYZ\nk1abd via W1AA\n");
  ToolRun bad = Run({"build", "bad.routes", "-o", "QM170.OVL"});
  EXPECT_EQ(bad.status, 1);
  // Both faults are reported from one run, so a faulty line must not stop the reading of the lines
  // after it.
  EXPECT_EQ(bad.err,
            "bad.routes:2: expected \"via\", \"not\" or \"file\" after the key K1ABC, found "
            "\"vai\": write \"via\" (K1ABC via W2XYZ)\n"
            "bad.routes:3: key \"k1abd\" holds lower-case letters, which no query matches (qm170 "
            "upper-cases what is typed): keys are upper case: write K1ABD\n"
            "bad.routes: 2 errors, nothing written\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "QM170.OVL"));

  dir_.Write("good.routes",
             "date 170 = 15 DEC 26\nK1ABC via W2XYZ\nK1ABC via W1AA/P/QRP\n"
             "HELP file HELP.TXT\n");
  ToolRun good = Run({"build", "good.routes", "-o", "QM170.OVL"});
  EXPECT_EQ(good.status, 0) << good.err;
  // K1ABC has two lines but is one key, so with HELP there are 2 keys and 3 routes. The byte count
  // is read from the file on disk, so the summary is held to what was really written.
  EXPECT_EQ(good.out, "QM170.OVL: 2 keys, 3 routes, 0 text blocks, 2 call cells, " +
                          std::to_string(std::filesystem::file_size(dir_.path() / "QM170.OVL")) +
                          " bytes written; text files not checked (--text-dir DIR checks them)\n");
  // This writes over the QM170.OVL of the run before: an output that already exists is no reason
  // to refuse unless it is also the input.
  ToolRun quiet = Run({"build", "-q", "good.routes", "-o", "QM170.OVL"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
  // The same list built without complaint above; only --text-dir turns the absent HELP.TXT into an
  // error, and then no data file may appear.
  ToolRun missing = Run({"build", "good.routes", "-o", "OTHER.OVL", "--text-dir", "."});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("good.routes:4: HELP names the text file HELP.TXT, which is not in ."),
            std::string::npos)
      << missing.err;
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "OTHER.OVL"));
}

TEST_F(QmtoolTest, CheckSaysWhatItCheckedAndLooksForTheTextFiles) {
  dir_.Write("list.routes", "date 170 = 15 DEC 26\nK1ABC via W2XYZ\nHELP file HELP.TXT\n");
  ASSERT_EQ(Run({"build", "-q", "list.routes", "-o", "QM170.OVL"}).status, 0);
  ToolRun missing = Run({"check", "QM170.OVL"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("QM170.OVL: HELP names the text file HELP.TXT, which is not in ."),
            std::string::npos)
      << missing.out;
  // The text file is counted although it is missing: the figure is of files the data names, not of
  // files found, and it stays 1 once HELP.TXT exists.
  EXPECT_TRUE(missing.out.ends_with("QM170.OVL: 20359 records, 2 keys, 1 text file, 1 problem\n"))
      << missing.out;
  dir_.Write("HELP.TXT", "help\r\n");
  ToolRun sound = Run({"check", "QM170.OVL"});
  EXPECT_EQ(sound.status, 0);
  EXPECT_EQ(sound.out, "QM170.OVL: 20359 records, 2 keys, 1 text file, no problems\n");
  EXPECT_EQ(Run({"check", "-q", "QM170.OVL"}).out, "");
  std::filesystem::create_directory(dir_.path() / "elsewhere");
  // HELP.TXT still lies beside QM170.OVL, so this fails only if --text-dir replaces the default
  // place instead of adding to it.
  ToolRun elsewhere = Run({"check", "QM170.OVL", "--text-dir", "elsewhere"});
  EXPECT_EQ(elsewhere.status, 1);
  EXPECT_NE(elsewhere.out.find("which is not in elsewhere"), std::string::npos) << elsewhere.out;
}

TEST_F(QmtoolTest, RefusesToWriteOverItsInputUnderAnotherName) {
  const std::string list = "date 170 = 15 DEC 26\nK1ABC via W2XYZ\n";
  dir_.Write("list.routes", list);
  std::filesystem::create_symlink("list.routes", dir_.path() / "link.routes");
  // The directory has to exist, or the path sub/../list.routes used below would not resolve to the
  // list.
  std::filesystem::create_directory(dir_.path() / "sub");
  for (const char* output : {"list.routes", "link.routes", "sub/../list.routes"}) {
    ToolRun run = Run({"build", "list.routes", "-o", output});
    EXPECT_EQ(run.status, 1) << output;
    EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
    // The status alone would not show an input that was emptied before the refusal, so the content
    // is compared as well.
    EXPECT_EQ(Contents(dir_.path() / "list.routes"), list) << output;
  }
  ASSERT_EQ(Run({"build", "-q", "list.routes", "-o", "QM170.OVL"}).status, 0);
  std::string data = Contents(dir_.path() / "QM170.OVL");
  ToolRun dump = Run({"dump", "QM170.OVL", "-o", "./QM170.OVL"});
  EXPECT_EQ(dump.status, 1);
  EXPECT_EQ(Contents(dir_.path() / "QM170.OVL"), data);
}

TEST_F(QmtoolTest, ImportedManagerListBuildsAndLooksUpInQm170AndExportsBack) {
  dir_.Write("LIST.csv",
             "K1ABC;W2XYZ;2026-12\n"
             "K1ABC;W3ABC;2026-06\n"
             "k1abc;w3abc;2026-06\n"
             "DL1AA;DL2BB;2026-11\n"
             "DL1AA;DL3CC;2026-11\n"
             "DL1AA;DL2BB;2026-11\n"
             "VK9XX;VK4AA;2026-13\n"
             "garbage\n");
  // A line it cannot use stops the import, unless --skip-bad writes the rest.
  ToolRun refused = Run({"import", "LIST.csv", "-o", "LIST.routes"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "LIST.csv:7: \"2026-13\" is not a month: write the year and the month as YYYY-MM, as "
            "in 2026-12\n"
            "LIST.csv:8: a line holds three fields, DXCALL;MANAGER;YYYY-MM, and this one has 1: "
            "write it as K1ABC;W2XYZ;2026-12\n"
            "LIST.csv: 2 errors, nothing written; --skip-bad writes the other lines\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "LIST.routes"));
  ToolRun import = Run({"import", "LIST.csv", "--skip-bad", "-o", "LIST.routes"});
  EXPECT_EQ(import.status, 0) << import.err;
  // The complaints are those of the refused run with "left out:" added; they still go to standard
  // error although the status is now 0.
  EXPECT_EQ(import.err,
            "LIST.csv:7: left out: \"2026-13\" is not a month: write the year and the month as "
            "YYYY-MM, as in 2026-12\n"
            "LIST.csv:8: left out: a line holds three fields, DXCALL;MANAGER;YYYY-MM, and this one "
            "has 1: write it as K1ABC;W2XYZ;2026-12\n");
  EXPECT_EQ(import.out,
            "LIST.csv: 8 lines read, 4 used, 2 left out, 2 duplicates merged; LIST.routes: 4 "
            "routes of 2 calls written; HELP.TXT, KIP.TXT and DOR.TXT written beside it\n");
  ToolRun build = Run({"build", "-q", "LIST.routes", "-o", "QM170.OVL"});
  ASSERT_EQ(build.status, 0) << build.err;
  EXPECT_EQ(Run({"check", "QM170.OVL"}).status, 0);

  // The banner's "?", KIP and DOR are answered from the text files written beside the list.
  for (const char* typed : {"?", "KIP", "DOR"}) {
    ProcessResult help = RunProcess(QM170_BINARY, {typed}, "", dir_.prefix(), dir_.path());
    EXPECT_EQ(help.output.find("not found"), std::string::npos) << typed << ": " << help.output;
    EXPECT_NE(help.output.find(std::string(typed) == "?" ? "How to use the route list"
                                                         : "a column of the route list"),
              std::string::npos)
        << typed << ": " << help.output;
  }

  ProcessResult k1abc = RunProcess(QM170_BINARY, {"K1ABC"}, "", dir_.prefix(), dir_.path());
  // Issue 170 stands for December 2026 here and each month back is one issue less: June is six
  // months earlier, so 170 - 6 = 164, and November is 169.
  EXPECT_NE(k1abc.output.find("Issue 170, 01 DEC 26,\r\n"), std::string::npos) << k1abc.output;
  EXPECT_NE(k1abc.output.find("\r\nK1ABC is via W2XYZ.\r\n"), std::string::npos) << k1abc.output;
  EXPECT_NE(k1abc.output.find("From issue 164, 01 JUN 26, the route of K1ABC was\r\nW3ABC.\r\n"),
            std::string::npos)
      << k1abc.output;
  ProcessResult dl1aa = RunProcess(QM170_BINARY, {"DL1AA"}, "", dir_.prefix(), dir_.path());
  // Its routes are of November: an older issue, newest route first.
  EXPECT_NE(
      dl1aa.output.find("From issue 169, 01 NOV 26, the route of DL1AA was\r\nDL2BB.\r\nDL3CC"),
      std::string::npos)
      << dl1aa.output;

  ToolRun exported = Run({"export", "QM170.OVL", "-o", "BACK.csv"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  // The three text files are the answers to "?", KIP and DOR that import added; a manager list has
  // no form for them, so export counts them instead of writing them.
  EXPECT_EQ(exported.out, "BACK.csv: 4 routes written; 3 not exportable: 3 text files\n");
  EXPECT_EQ(Contents(dir_.path() / "BACK.csv"),
            "DL1AA;DL2BB;2026-11\nDL1AA;DL3CC;2026-11\nK1ABC;W2XYZ;2026-12\nK1ABC;W3ABC;2026-06\n");
  ASSERT_EQ(Run({"import", "-q", "BACK.csv", "-o", "BACK.routes"}).status, 0);
  // BACK.csv has DL1AA first and LIST.csv has K1ABC first, so equal route lists show that import's
  // output does not depend on the order of the calls, nor on the duplicates and bad lines that
  // were dropped.
  EXPECT_EQ(Contents(dir_.path() / "BACK.routes"), Contents(dir_.path() / "LIST.routes"));
  EXPECT_EQ(Run({"export", "QM170.OVL", "-o", "QM170.OVL"}).status, 1);
  // LIST.csv still holds its two bad lines, which alone would give status 1; status 2 shows that
  // the unusable month in the option decides the outcome.
  for (const char* month : {"2026-1", "2070-01", "1969-12"})
    EXPECT_EQ(Run({"import", "LIST.csv", "--issue-month", month, "-o", "X.routes"}).status, 2)
        << month;
}

// What a message quotes from a manager list or a route list reaches the terminal escaped:
// control characters, a NUL and a byte order mark inside a line. A byte order mark at the start
// of either file is skipped.
TEST_F(QmtoolTest, MessagesShowControlCharactersOfTheirFilesEscaped) {
  // The length is passed because the text holds a NUL, at which a plain C string would end. It
  // must be the exact byte count, 23 + 25 + 20 + 23 = 91, and must follow any change to the text.
  dir_.Write("LIST.csv", std::string("\xEF\xBB\xBFK1ABC;W2XYZ;2026-12\n"
                                     "K1\x1b[31mRED;W2XYZ;2026-12\n"
                                     "K1\0AB;W2XYZ;2026-12\n"
                                     "K1ABD;\xEF\xBB\xBFW2XYZ;2026-12\n",
                                     91));
  // The byte order mark is a literal of its own because a hex escape takes in every hex digit
  // after it: joined to "date", \xBF would swallow the "da". The length is 3 + 21 + 21 + 16 = 61.
  dir_.Write("LIST.routes", std::string("\xEF\xBB\xBF"
                                        "date 170 = 15 DEC 26\n"
                                        "K1\x1b[31mRED vai W2XYZ\n"
                                        "K1\0AB vai W2XYZ\n",
                                        61));
  ToolRun import = Run({"import", "LIST.csv", "-o", "OUT.routes"});
  ToolRun build = Run({"build", "LIST.routes", "-o", "QM170.OVL"});
  // Text from the command line is quoted in messages too, so it needs the same escaping as text
  // from a file.
  ToolRun command = Run({"bu\x1b[2Jild"});
  for (const ToolRun* run : {&import, &build, &command}) {
    EXPECT_NE(run->status, 0);
    // The cast matters where char is signed: bytes of 128 and above would be negative and fail the
    // test against 32. Such bytes pass here, so a raw byte order mark is caught only by the exact
    // comparison below.
    for (char c : run->err)
      EXPECT_TRUE(c == '\n' || (static_cast<uint8_t>(c) >= 32 && c != 127)) << run->err;
  }
  EXPECT_EQ(import.err,
            "LIST.csv:2: the station \"K1\\x1b[31mRED\" is not a callsign (3 to 11 letters, "
            "digits and \"/\", with a letter and a digit): write the call alone\n"
            "LIST.csv:3: the station \"K1\\0AB\" is not a callsign (3 to 11 letters, digits and "
            "\"/\", with a letter and a digit): write the call alone\n"
            "LIST.csv:4: the manager \"<BOM>W2XYZ\" is not a callsign (3 to 11 letters, digits "
            "and \"/\", with a letter and a digit): write the manager's call alone\n"
            "LIST.csv: 3 errors, nothing written; --skip-bad writes the other lines\n");
  EXPECT_NE(build.err.find("LIST.routes:2: expected \"via\", \"not\" or \"file\" after the key "
                           "K1\\x1b[31mRED, found \"vai\""),
            std::string::npos)
      << build.err;
  EXPECT_NE(build.err.find("LIST.routes:3: expected \"via\", \"not\" or \"file\" after the key "
                           "K1\\0AB, found \"vai\""),
            std::string::npos)
      << build.err;
  EXPECT_EQ(build.err.find("LIST.routes:1:"), std::string::npos) << build.err;
  EXPECT_NE(command.err.find("there is no command \"bu\\x1b[2Jild\""), std::string::npos)
      << command.err;
}

}  // namespace
}  // namespace qm::test
