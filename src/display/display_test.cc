#include "display/display.h"

#include <gtest/gtest.h>

#include "datafile/memory_file_system.h"
#include "support/memory_devices.h"
#include "support/raw_image.h"

namespace qm {
namespace {

TEST(ShowRoutesTest, NotViaIsAPieceOfItsOwnForTheLineBreak) {
  test::RawImage image;
  image.Entry("*W8F@" + EncodeBlockRef(256, 32));
  image.cells[256] = "W9BAD";
  MemoryFileSystem files;
  files.Add("QM170.OVL", image.Bytes());
  IssueState issue;
  issue.DataFilePath = "QM170.OVL";
  issue.Bias = 32;
  RouteData data{files, issue};
  struct Case {
    int column;         // where the follow-up line starts
    const char* shown;  // what follows the text before it
  } cases[] = {
      {70, "W8F: \r\nNOT via W9BAD       \r\n"},  // "NOT via " no longer fits
      {60, "W8F: NOT via \r\nW9BAD       \r\n"},  // it fits; the route does not
      {0, "W8F: NOT via W9BAD       \r\n"},
  };
  for (const Case& c : cases) {
    MemoryOutput output;
    MemoryInput keyboard("");
    Console console(output, keyboard);
    std::string before(static_cast<size_t>(c.column), 'x');
    console.Print(before);
    RouteWalk walk(data);
    DisplayState display;
    bool found = walk.Search("*W8F");
    RouteDisplay(console, issue, display).ShowRoutes(walk, found, true);
    EXPECT_EQ(output.text(), before + c.shown) << c.column;
  }
}

}  // namespace
}  // namespace qm
