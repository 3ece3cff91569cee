#include "common/streamed_output.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>

#include "support/child_process.h"

namespace qm::tool {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMiB = size_t{1} << 20;

class StreamedOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("qmtool-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "out.adi").string();
    std::ofstream(path_) << "the old file\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Contents() const {
    std::ifstream file(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  size_t EntryCount() const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  fs::path dir_;
  std::string path_;
};

// `size` bytes that differ from one place to the next, so that a piece out of order shows.
std::string Numbered(size_t size) {
  std::ostringstream text;
  for (size_t line = 0; static_cast<size_t>(text.tellp()) < size; ++line)
    text << "<CALL:5>K" << line << " <EOR>\n";
  return text.str().substr(0, size);
}

TEST_F(StreamedOutputTest, WritesWhatItIsGivenInOrderWhateverThePieces) {
  struct Case {
    const char* name;
    size_t size;
    std::vector<size_t> pieces;  // taken in turn, again and again, until `size` is given
  };
  const std::vector<Case> cases = {
      {"nothing", 0, {1}},
      {"less than a buffer", 1000, {7}},
      {"a buffer exactly", kMiB, {kMiB}},
      {"short records over many buffers", 5 * kMiB + 17, {97, 301, 12}},
      {"records longer than a buffer", 7 * kMiB + 3, {2 * kMiB + 5, 11, kMiB - 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = Numbered(c.size);
    {
      StreamedOutput out(path_);
      std::string_view rest = bytes;
      for (size_t i = 0; !rest.empty(); ++i) {
        size_t piece = std::min(rest.size(), c.pieces[i % c.pieces.size()]);
        out.Write(rest.substr(0, piece));
        rest.remove_prefix(piece);
      }
      out.Commit();
    }
    EXPECT_EQ(Contents(), bytes);
    EXPECT_EQ(EntryCount(), 1U);
  }
}

TEST_F(StreamedOutputTest, AnOutputLeftWithoutCommitIsRemovedWhereverItStopped) {
  for (size_t size : {size_t{10}, kMiB, 3 * kMiB + 5, 9 * kMiB}) {
    SCOPED_TRACE(size);
    {
      StreamedOutput out(path_);
      out.Write(Numbered(size));
    }
    EXPECT_EQ(Contents(), "the old file\n");
    EXPECT_EQ(EntryCount(), 1U);
  }
}

// A file size limit, its signal ignored, fails the writes past it: a failure of the thread that
// writes the full buffers comes back to the caller as a failure of its own would, and the old
// file stays.
TEST_F(StreamedOutputTest, AFailedWriteIsThrownToTheCallerAndLeavesTheOldFile) {
  struct Case {
    const char* name;
    rlim_t limit;
    size_t size;
    const char* thrown_by;
  };
  const std::vector<Case> cases = {
      // The second buffer fails after it is handed over, the last handed over: Commit finds it.
      {"the last buffer", kMiB + kMiB / 2, 2 * kMiB + 100, "Commit"},
      // The first buffer fails; the Write that needs a third buffer waits for it and finds it.
      {"the first buffer", kMiB / 2, 6 * kMiB, "Write"},
      // The rest, written by the caller after the buffers.
      {"the rest", kMiB + 10, kMiB + 100, "Commit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = path_;
    std::string result = test::RunInChild(
        [&] {
          rlimit limit{c.limit, c.limit};
          return signal(SIGXFSZ, SIG_IGN) != SIG_ERR && setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        [&] {
          std::optional<StreamedOutput> out(std::in_place, path);
          std::string bytes = Numbered(c.size);
          try {
            for (size_t at = 0; at < bytes.size(); at += 1000)
              out->Write(std::string_view(bytes).substr(at, 1000));
          } catch (const std::runtime_error& error) {
            return std::string("Write: ") + error.what();
          }
          try {
            out->Commit();
          } catch (const std::runtime_error& error) {
            return std::string("Commit: ") + error.what();
          }
          return std::string("committed");
        });
    EXPECT_EQ(result, std::string(c.thrown_by) + ": " + path_ + ": File too large");
    EXPECT_EQ(Contents(), "the old file\n");
    EXPECT_EQ(EntryCount(), 1U);
  }
}

// Writes 3 MiB to `path` under a file size limit of `limit` with the signal that ends the run
// left to its default action, and sends the signal when the limit does not; the run is
// expected to end before it returns.
void WriteUntilEnded(const std::string& path, int signal_number, rlim_t limit) {
  rlimit no_core{0, 0};
  rlimit size{limit, limit};
  setrlimit(RLIMIT_CORE, &no_core);
  setrlimit(RLIMIT_FSIZE, &size);
  signal(signal_number, SIG_DFL);
  StreamedOutput out(path);
  out.Write(Numbered(3 * kMiB));
  if (limit == RLIM_INFINITY) kill(getpid(), signal_number);
  out.Commit();
}

// A signal that ends the run while the full buffers are being written removes the temporary
// file: a signal sent to the process is taken by the caller's thread, and one that the writing
// itself causes, by the thread that writes.
TEST_F(StreamedOutputTest, ASignalEndingTheRunMidWayRemovesTheTemporaryFile) {
  struct Case {
    const char* name;
    int signal_number;
    rlim_t limit;  // of the file's size; its signal is left to its default action
  };
  const std::vector<Case> cases = {
      {"sent to the process", SIGTERM, RLIM_INFINITY},
      {"sent to the process", SIGUSR1, RLIM_INFINITY},
      {"a write past the size limit", SIGXFSZ, kMiB + kMiB / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(WriteUntilEnded(path_, c.signal_number, c.limit),
                testing::KilledBySignal(c.signal_number), "");
    EXPECT_EQ(Contents(), "the old file\n");
    EXPECT_EQ(EntryCount(), 1U);
  }
}

// The threads of this process.
std::set<std::string> Threads() {
  std::set<std::string> threads;
  for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task"))
    threads.insert(task.path().filename().string());
  return threads;
}

// Whether thread `thread` of this process blocks `signal_number`.
bool Blocks(const std::string& thread, int signal_number) {
  std::ifstream status("/proc/self/task/" + thread + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("SigBlk:"))
      return (std::stoull(line.substr(7), nullptr, 16) >> (signal_number - 1) & 1) != 0;
  }
  ADD_FAILURE() << "no mask of thread " << thread;
  return false;
}

// The signals sent to the process are the caller's thread's, even while it holds them back as
// it changes the temporary file's path, and never the writing thread's, where the handler could
// see half a path; those the writing causes, the writing thread takes.
TEST_F(StreamedOutputTest, TheWritingThreadLeavesTheSignalsOfTheRunToTheCaller) {
  std::set<std::string> before = Threads();
  StreamedOutput out(path_);
  out.Write(Numbered(3 * kMiB));
  std::set<std::string> writers;
  for (const std::string& thread : Threads())
    if (!before.contains(thread)) writers.insert(thread);
  ASSERT_EQ(writers.size(), 1U);
  for (int sent : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGALRM, SIGRTMIN})
    EXPECT_TRUE(Blocks(*writers.begin(), sent)) << strsignal(sent);
  for (int caused : {SIGXFSZ, SIGSEGV, SIGBUS})
    EXPECT_FALSE(Blocks(*writers.begin(), caused)) << strsignal(caused);
}

}  // namespace
}  // namespace qm::tool
