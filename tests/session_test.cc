#include <gtest/gtest.h>

#include "raw_image.h"
#include "session_harness.h"

namespace qm::test {
namespace {

TEST(SessionTest, Smoke) {
  RawImage image;
  image.Entry("K1ABC=W2XYZ");
  RunResult run = RunInMemory(image.Bytes(), "", "k1abc\r\n\r\n");
  std::cout << run.output;
  EXPECT_EQ(run.status, 0);
}

}  // namespace
}  // namespace qm::test
