// The qm170 binary as another program runs it: on pipes, with its reader or its input gone, and
// with signals at a prompt. It ends promptly and writes no file.
#include <gtest/gtest.h>

#include <map>

#include "support/every_kind_image.h"
#include "support/process_harness.h"
#include "support/temp_directory.h"

namespace qm::test {
namespace {

const char* kPrompt = "DX Station (Press enter to quit)? ";

// What lies in a directory tree: every path with its type, size, time and contents.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> entries;
  auto describe = [](const std::filesystem::path& path) {
    struct stat info;
    lstat(path.c_str(), &info);
    std::string description = std::to_string(info.st_mode) + " " + std::to_string(info.st_size) +
                              " " + std::to_string(info.st_mtim.tv_sec) + "." +
                              std::to_string(info.st_mtim.tv_nsec);
    if (S_ISREG(info.st_mode)) {
      std::ifstream file(path, std::ios::binary);
      description += " " + std::string(std::istreambuf_iterator<char>(file), {});
    }
    return description;
  };
  entries["."] = describe(root);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    entries[entry.path().lexically_relative(root).string()] = describe(entry.path());
  return entries;
}

// A read-only data directory with the fixture and its text files, and an empty working
// directory to run in.
class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_.Write("QM170.OVL", EveryKindImage().Bytes());
    std::string long_help;
    for (int i = 0; i < 20000; ++i) long_help += "help line " + std::to_string(i) + "\r\n";
    data_.Write("QMHELP.TXT", long_help);
    data_.Write("KIP.TXT", "the column\r\n");
    using std::filesystem::perms;
    for (const char* name : {"QM170.OVL", "QMHELP.TXT", "KIP.TXT"})
      std::filesystem::permissions(data_.path() / name, perms::owner_read | perms::group_read);
    std::filesystem::permissions(data_.path(), perms::owner_read | perms::owner_exec);
    data_before_ = Snapshot(data_.path());
  }
  void TearDown() override {
    EXPECT_EQ(Snapshot(data_.path()), data_before_) << "the data directory changed";
    EXPECT_TRUE(std::filesystem::is_empty(work_.path())) << "the working directory changed";
  }

  std::unique_ptr<ChildProgram> Start(const std::vector<std::string>& arguments,
                                      std::optional<std::string> qslmap = {},
                                      const std::vector<int>& closed = {}) {
    auto child = std::make_unique<ChildProgram>(QM170_BINARY, arguments, work_.path().string(),
                                                qslmap ? qslmap : data_.prefix(), closed);
    EXPECT_TRUE(child->started());
    return child;
  }

  TempDirectory data_;
  TempDirectory work_;
  std::map<std::string, std::string> data_before_;
};

bool ExitedWith(const std::optional<int>& status, int code) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

TEST_F(ProcessTest, ReaderClosingThePipeEndsTheProgramQuietly) {
  // One-shot: the help file is far larger than a pipe holds.
  auto one_shot = Start({"?"});
  one_shot->CloseStdout();
  std::optional<int> status = one_shot->Wait();
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) != 0);
  EXPECT_EQ(one_shot->stderr_text(), "");
  // Interactive: the reader goes while the prompt waits; the answer cannot be written.
  auto interactive = Start({});
  ASSERT_TRUE(interactive->AwaitOutputEnding(kPrompt));
  interactive->CloseStdout();
  interactive->Write("k1abc\r\n");
  status = interactive->Wait();
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) != 0);
  EXPECT_EQ(interactive->stderr_text(), "");
}

TEST_F(ProcessTest, TerminateOrHangUpAtAPromptEndsTheProgram) {
  struct Case {
    const char* typed;   // what brings the prompt up
    const char* prompt;  // the end of the output while it waits
  } prompts[] = {{"", kPrompt}, {"kip\r\n", "-- Start -- ? "}, {"kip\r\n\r\n", "-- End -- ? "}};
  for (int signal : {SIGTERM, SIGHUP}) {
    for (const Case& c : prompts) {
      auto child = Start({});
      child->Write(c.typed);
      ASSERT_TRUE(child->AwaitOutputEnding(c.prompt)) << c.prompt << child->stdout_text();
      child->Signal(signal);
      std::optional<int> status = child->Wait();
      ASSERT_TRUE(status) << "still running after signal " << signal << " at " << c.prompt;
      EXPECT_TRUE(WIFEXITED(*status) || (WIFSIGNALED(*status) && WTERMSIG(*status) == signal));
    }
  }
}

TEST_F(ProcessTest, InputClosedAtOnceIsInputPastEndOfFile) {
  auto child = Start({});
  child->CloseStdin();
  EXPECT_TRUE(ExitedWith(child->Wait(), 1));
  EXPECT_TRUE(
      child->stdout_text().ends_with(std::string(kPrompt) + "\r\nInput past end of file\r\n"))
      << child->stdout_text();
}

// Apart from ProcessTest, which runs under valgrind too: valgrind does not start without
// standard error.
class ClosedDescriptorTest : public ProcessTest {};

TEST_F(ClosedDescriptorTest, StandardDescriptorsClosedAtTheStart) {
  // Standard input closed reads as an empty input, not as a device that fails.
  auto no_input = Start({}, {}, {STDIN_FILENO});
  EXPECT_TRUE(ExitedWith(no_input->Wait(), 1));
  EXPECT_TRUE(
      no_input->stdout_text().ends_with(std::string(kPrompt) + "\r\nInput past end of file\r\n"))
      << no_input->stdout_text();
  // Standard error closed: its number is taken by /dev/null before any file can take it.
  auto no_errors = Start({}, {}, {STDERR_FILENO});
  ASSERT_TRUE(no_errors->AwaitOutputEnding(kPrompt));
  std::error_code error;
  EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(no_errors->pid()) + "/fd/" +
                                              std::to_string(STDERR_FILENO),
                                          error),
            "/dev/null");
  no_errors->CloseStdin();
  EXPECT_TRUE(ExitedWith(no_errors->Wait(), 1));
  // Standard output closed: the run ends at once, without waiting for the input that stays open.
  auto no_output = Start({}, {}, {STDOUT_FILENO});
  EXPECT_TRUE(ExitedWith(no_output->Wait(), 1));
}

TEST_F(ProcessTest, OneShotEndsWithoutWaitingForInput) {
  for (const char* query : {"k7loop", "kip", "nosuch", "dor"}) {
    auto child = Start({query});  // standard input stays open and silent
    std::optional<int> status = child->Wait();
    EXPECT_TRUE(status && WIFEXITED(*status)) << query;
  }
}

TEST_F(ProcessTest, SessionsWriteNoFile) {
  struct Case {
    std::vector<std::string> arguments;
    const char* input;
    std::optional<std::string> qslmap;  // nullopt: the data directory
    int status;
  } cases[] = {
      {{"k1abc"}, "", {}, 0},
      {{"sh/qsl/nopage", "k7loop"}, "", {}, 0},
      {{"kip"}, "", {}, 0},
      {{}, "k1abc\r\n+\r\n-\r\nkip\r\n\r\n\r\nhelp\r\nq\r\n\r\n", {}, 0},
      {{"dor"}, "", {}, 1},                 // its text file is missing
      {{"k1abc"}, "", std::string(""), 1},  // the data file would lie in the working directory
      {{"k1abc"}, "", std::string("/nonexistent/"), 1},
  };
  for (const Case& c : cases) {
    auto child = Start(c.arguments, c.qslmap);
    child->Write(c.input);
    child->CloseStdin();
    EXPECT_TRUE(ExitedWith(child->Wait(), c.status)) << c.input << child->stdout_text();
  }
}

}  // namespace
}  // namespace qm::test
