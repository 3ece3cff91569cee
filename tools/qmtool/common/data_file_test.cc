#include "common/data_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "datafile/memory_file_system.h"
#include "datafile/text_block.h"
#include "support/raw_image.h"

namespace qm::tool {
namespace {

// The readers refuse what qm170 would call missing or corrupt, saying which it is.
TEST(DataFileTest, RefusesWhatIsNoDataFileOfTheIssueWithTheReason) {
  test::RawImage other_issue;
  other_issue.header[2] = other_issue.header[17] = "171";
  // Header blocks, and the text block the header may run on into, without the NULs that end
  // the header strings.
  std::vector<uint8_t> no_header = test::RawImage().Bytes();
  TextRecordBytes no_nul = EncodeTextBlock(std::string(TextBlockLength, 'x'));
  for (int k = 1; k <= HeaderBlockCount + 1; ++k) {
    std::copy(no_nul.begin(), no_nul.end(),
              no_header.begin() + RecordOffset(HeaderBlockBase + k, TextRecordLength));
  }
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string error;
  };
  const Case cases[] = {
      {"other issue", other_issue.Bytes(),
       "QM170.OVL: not a data file of issue 170 (qm170 would call it missing or corrupt)"},
      {"too short", std::vector<uint8_t>(1000, 'x'),
       "QM170.OVL: not a data file of issue 170 (qm170 would call it missing or corrupt)"},
      {"no header strings", no_header, "QM170.OVL: not a data file: its header cannot be read"},
  };
  for (const Case& c : cases) {
    MemoryFileSystem files;
    files.Add("QM170.OVL", c.bytes);
    try {
      StartOn(files, "QM170.OVL");
      ADD_FAILURE() << c.name << ": started on it";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), c.error) << c.name;
    }
  }
}

}  // namespace
}  // namespace qm::tool
