// Damaged and odd data files: every run must end normally or with the program's own report.
#include <gtest/gtest.h>

#include <random>

#include "session_input.h"
#include "support/every_kind_image.h"

namespace qm::test {
namespace {

using fuzz::CheckOutcome;
using fuzz::RunSession;
using fuzz::SessionInput;
using fuzz::SessionOutcome;

constexpr const char* kMissingOrCorrupt = "QM170.OVL missing or corrupt. Program terminated.\r\n";

// Sessions that between them read every region: one-shot lookups of each kind and a text file,
// and an interactive run with browsing, references and the viewer.
struct Probe {
  const char* arguments;
  const char* input;
};
constexpr Probe kProbes[] = {
    {"k1abc", ""},
    {"k7loop", ""},
    {"?", ""},
    {"", "k1abc\r\n+\r\n-\r\n*a1\r\nk4cb\r\nk6not\r\nkip\r\n\r\n\r\nz20339\r\n+\r\n\r\n"},
};

SessionOutcome RunProbe(const std::vector<uint8_t>& data_file, const Probe& probe) {
  SessionInput session;
  session.arguments = probe.arguments;
  session.input = probe.input;
  session.data_file = data_file;
  session.text_files_present = true;
  session.text_file = "one\r\ntwo\r\n";
  return RunSession(std::move(session));
}

int64_t IndexOffset(RecordNumber record) { return RecordOffset(record, IndexRecordLength); }
int64_t TextOffset(RecordNumber record) { return RecordOffset(record, TextRecordLength); }
int64_t CallOffset(RecordNumber record) { return RecordOffset(record, CallRecordLength); }

TEST(DataFaultTest, FileCutAnywhereEndsProperly) {
  const std::vector<uint8_t> whole = EveryKindImage().Bytes();
  const int64_t header = TextOffset(HeaderBlockBase + 1);
  // The fixture's header strings all lie in the first header block.
  const int64_t header_needed = header + TextRecordLength;
  const int64_t cuts[] = {
      0,
      1,
      220,  // leading area
      IndexOffset(18),
      IndexOffset(18) + 6,  // index: its first record
      IndexOffset(27) + 5,
      IndexOffset(10197),                 // real entries, the first probe
      IndexOffset(LastIndexRecord) + 12,  // inside the last record
      IndexOffset(LastIndexRecord + 1),
      header - 10,  // the gap after the index
      header,
      header + 20,
      header_needed - 1,  // the header's first block
      header_needed,
      TextOffset(TextBlockBase),           // the rest of the header
      TextOffset(TextBlockBase + 1) + 30,  // text block 1
      TextOffset(TextBlockBase + 3),
      300000,                              // past the text blocks, the gap
      CallOffset(CallCellBase + 1),        // the first cell
      CallOffset(CallCellBase + 170) + 4,  // inside the date cell
      CallOffset(CallCellBase + 171),      // after it
      CallOffset(CallCellBase + 256) + 8,  // inside the first call cell
      CallOffset(CallCellBase + 259) + 3,  // inside a text file's name
      static_cast<int64_t>(whole.size()) - 1,
  };
  for (int64_t cut : cuts) {
    std::vector<uint8_t> bytes(whole.begin(), whole.begin() + cut);
    for (const Probe& probe : kProbes) {
      SessionOutcome outcome = RunProbe(bytes, probe);
      SCOPED_TRACE(testing::Message()
                   << "cut at " << cut << ", run " << probe.arguments << "|" << probe.input << "\n"
                   << outcome.output);
      EXPECT_EQ(CheckOutcome(outcome), "");
      if (cut <= header) {
        EXPECT_EQ(outcome.output, kMissingOrCorrupt);
      } else if (cut >= header_needed) {
        EXPECT_TRUE(outcome.output.starts_with("***H1, Issue 170, "));
      }
    }
  }
}

TEST(DataFaultTest, RegionFilledWithJunkEndsProperly) {
  const std::vector<uint8_t> whole = EveryKindImage().Bytes();
  struct Region {
    const char* name;
    int64_t begin, end;
  } regions[] = {
      {"index entries", IndexOffset(18), IndexOffset(40)},
      {"index middle", IndexOffset(10180), IndexOffset(10220)},
      {"index end", IndexOffset(LastIndexRecord - 20), IndexOffset(LastIndexRecord + 1)},
      {"header", TextOffset(HeaderBlockBase + 1), TextOffset(TextBlockBase + 1)},
      {"text blocks", TextOffset(TextBlockBase + 1), TextOffset(TextBlockBase + 3)},
      {"date cells", CallOffset(CallCellBase + 160), CallOffset(CallCellBase + 171)},
      {"call cells", CallOffset(CallCellBase + 256), CallOffset(CallCellBase + 263)},
  };
  std::mt19937 random(170);
  for (const Region& region : regions) {
    for (int fill : {0x00, 0xFF, 0x3C, -1}) {  // zeros, ones, "<" with bias 32, random bytes
      std::vector<uint8_t> bytes = whole;
      for (int64_t at = region.begin; at < region.end; ++at)
        bytes[static_cast<size_t>(at)] = static_cast<uint8_t>(fill >= 0 ? fill : random());
      for (const Probe& probe : kProbes) {
        SessionOutcome outcome = RunProbe(bytes, probe);
        EXPECT_EQ(CheckOutcome(outcome), "") << region.name << " filled with " << fill << ", run "
                                             << probe.arguments << "|" << probe.input << "\n"
                                             << outcome.output;
      }
    }
  }
}

// Runs `image` with `arguments` and `input`, no text files.
SessionOutcome RunImage(const RawImage& image, const std::string& arguments,
                        const std::string& input, const std::string& text_file = "the file\r\n") {
  SessionInput session;
  session.arguments = arguments;
  session.input = input;
  session.data_file = image.Bytes();
  session.text_files_present = true;
  session.text_file = text_file;
  return RunSession(std::move(session));
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(DataFaultTest, CyclesOfReferencesEndAfterOneRound) {
  RawImage image;
  image.Entry("*R1=*R2");
  image.Entry("*R2=*R3 AND *R1");
  image.Entry("*R3=*R1-O");  // "-O" is no "-o": the reference *R1-O is not in the index
  image.Entry("*R4=*R5");
  image.Entry("*R5=*R4");
  image.Entry("*S=*S");
  image.Entry("A=*R1");
  image.Entry("B=*R4");
  image.Entry("C=*S");
  struct Case {
    const char* query;
    std::vector<std::string> follow_ups;  // the compact lines, once each
  } cases[] = {
      {"a", {"R1: R2", "R2: R3 AND *R1", "R3: R1-O"}},
      {"b", {"R4: R5", "R5: R4"}},
      {"c", {"S: S"}},
      {"*s", {"S: S"}},
  };
  for (const Case& c : cases) {
    // One-shot, and twice at the prompt: each typed query follows its references afresh.
    SessionOutcome one_shot = RunImage(image, c.query, "");
    SessionOutcome twice =
        RunImage(image, "", std::string(c.query) + "\r\n" + c.query + "\r\n\r\n");
    EXPECT_EQ(one_shot.status, 0) << c.query;
    EXPECT_EQ(twice.status, 0) << c.query;
    for (const std::string& line : c.follow_ups) {
      EXPECT_EQ(Count(one_shot.output, "\r\n" + line + " "), 1U) << c.query << ": " << line;
      EXPECT_EQ(Count(twice.output, "\r\n" + line + " "), 2U) << c.query << ": " << line;
    }
  }
}

TEST(DataFaultTest, BiasesBeyondEveryCharacterAreIllegal) {
  // Biases that no float holds, or that leave the codes 0 to 255 whatever the six bits say.
  for (const char* bias : {"1E39", "-1E39", "1D999", "-1E999", "3.5E38", "256", "-64"}) {
    RawImage image;
    image.Entry("K1ABC=W2XYZ");
    image.header[15] = bias;
    SessionOutcome run = RunImage(image, "k1abc", "");
    EXPECT_TRUE(run.output.ends_with("\r\nIllegal function call\r\n")) << bias << run.output;
    EXPECT_EQ(run.status, 1) << bias;
  }
}

TEST(DataFaultTest, BrowsingEndsOnOddEndRecords) {
  const std::string help = "HELP?" + EncodeBlockRef(259, 32);
  struct Case {
    const char* name;
    std::vector<std::string> first, last;  // entries at the start and the end of the index
  } cases[] = {
      {"text file first, empty key last", {help}, {"=EMPTY"}},
      {"empty key first, text file last", {"=EMPTY"}, {help}},
      {"text files at both ends", {help, help + ":"}, {help, help + ":"}},
      {"empty keys at both ends", {"=ONE", "=TWO"}, {"=ONE", "=TWO"}},
      {"text file then empty key", {help, "=EMPTY"}, {"=EMPTY", help}},
  };
  std::string steps;
  for (int i = 0; i < 6; ++i) steps += "-\r\n";
  steps += "z1\r\n";
  for (int i = 0; i < 6; ++i) steps += "+\r\n";
  for (const Case& c : cases) {
    RawImage image;
    image.cells[259] = "QMHELP.TXT";
    for (const std::string& entry : c.first) image.Entry(entry);
    image.Entry("A1=ONE");
    image.FillWithDistinctKeys(c.last.size() + 1);
    image.Entry("Z1=LAST");
    for (const std::string& entry : c.last) image.Entry(entry);
    // Under /q an empty key found by a step is looked up as "."; the viewer's first prompt is
    // answered by the next step, which stops it.
    SessionOutcome outcome = RunImage(image, "/q", steps + "q\r\n");
    EXPECT_EQ(outcome.status, 0) << c.name << "\n" << outcome.output;
    EXPECT_TRUE(outcome.output.ends_with("DX Station (Q to quit)? ")) << c.name;
  }
}

}  // namespace
}  // namespace qm::test
