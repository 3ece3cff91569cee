#include <gtest/gtest.h>

#include <vector>

#include "datafile/memory_file_system.h"
#include "main/session.h"
#include "support/every_kind_image.h"
#include "support/memory_devices.h"

namespace qm {
namespace {

constexpr const char* kPrompt = "DX Station (Press enter to quit)? ";

// The sample data file, and the same with every route K1ABC's walk and K5REF's follow-ups
// read changed: a text of one in an answer of the other shows the mix.
std::vector<std::vector<uint8_t>> TwoVersions() {
  test::RawImage old_version = test::EveryKindImage();
  test::RawImage new_version = old_version;
  new_version.dates[160] = "01 FEB 26";
  new_version.index[9].first = "K1ABC:=W3NEW/P  ";
  new_version.blocks[1] = "QSL via new bureau";
  new_version.blocks[2] = "QSL via W8NEW *K5REF -o more";
  new_version.cells[256] = "W2NEW";
  new_version.cells[257] = "W9NEW";
  return {old_version.Bytes(), new_version.Bytes()};
}

// The data file in memory, replaced by the next version, as a rename replaces it, right after
// each open: a view opened before keeps reading the version it opened.
class ReplacedAtEveryOpen : public FileSystem {
 public:
  explicit ReplacedAtEveryOpen(std::vector<std::vector<uint8_t>> versions)
      : versions_(std::move(versions)) {
    files_.Add("QM170.OVL", versions_[0]);
  }
  std::unique_ptr<ReadableFile> Open(const std::string& path, MissingFile missing) override {
    auto file = files_.Open(path, missing);
    if (path == "QM170.OVL") files_.Add(path, versions_[++opens % versions_.size()]);
    return file;
  }
  size_t opens = 0;

 private:
  std::vector<std::vector<uint8_t>> versions_;
  MemoryFileSystem files_;
};

std::string RunOnce(FileSystem& files, const std::string& arguments, const std::string& typed) {
  MemoryOutput output;
  MemoryInput input(typed);
  Console console(output, input);
  EXPECT_EQ(RunProgram(console, files, "", arguments), 0) << output.text();
  return output.text();
}

std::string RunOnce(const std::vector<uint8_t>& version, const std::string& arguments,
                    const std::string& typed) {
  MemoryFileSystem files;
  files.Add("QM170.OVL", version);
  return RunOnce(files, arguments, typed);
}

// What follows each prompt of an interactive run.
std::vector<std::string> Answers(const std::string& output) {
  std::vector<std::string> answers;
  for (size_t at = output.find(kPrompt); at != std::string::npos;) {
    size_t from = at + std::string(kPrompt).size();
    at = output.find(kPrompt, from);
    answers.push_back(output.substr(from, at == std::string::npos ? at : at - from));
  }
  return answers;
}

TEST(QueryLoopTest, AOneShotRunReadsTheVersionItOpenedFirst) {
  auto versions = TwoVersions();
  for (const char* call : {"K1ABC", "K5REF", "SH/QSL/NOPAGE K1ABC"}) {
    ReplacedAtEveryOpen files(versions);
    std::string output = RunOnce(files, call, "");
    EXPECT_EQ(output, RunOnce(versions[0], call, "")) << call;
    EXPECT_EQ(output.find("NEW"), std::string::npos) << output;
    EXPECT_EQ(files.opens, 1U) << call;
  }
}

TEST(QueryLoopTest, EachTypedQueryReadsTheFileAsItIsThen) {
  auto versions = TwoVersions();
  ReplacedAtEveryOpen files(versions);
  // Start-up opens the first version; the first query finds the second, the next the first.
  std::vector<std::string> answers = Answers(RunOnce(files, "", "k1abc\r\nk5ref\r\n\r\n"));
  ASSERT_EQ(answers.size(), 3U);
  EXPECT_EQ(answers[0], Answers(RunOnce(versions[1], "", "k1abc\r\n\r\n"))[0]);
  EXPECT_EQ(answers[1], Answers(RunOnce(versions[0], "", "k5ref\r\n\r\n"))[0]);
  EXPECT_NE(answers[0].find("W2NEW"), std::string::npos) << answers[0];
  EXPECT_EQ(files.opens, 3U);
}

}  // namespace
}  // namespace qm
