#include "data_file.h"

#include <gtest/gtest.h>

#include "datafile/memory_file_system.h"
#include "raw_image.h"

namespace qm::tool {
namespace {

// The readers refuse what qm170 would call missing or corrupt.
TEST(DataFileTest, AHeaderOfAnotherIssueIsNoDataFileOfTheIssue) {
  test::RawImage image;
  image.header[2] = image.header[17] = "171";
  MemoryFileSystem files;
  files.Add("QM170.OVL", image.Bytes());
  EXPECT_THROW(StartOn(files, "QM170.OVL"), std::runtime_error);
}

}  // namespace
}  // namespace qm::tool
