/*
 * Turns route lists into data files in memory and reads them back with `DumpDataFile`, comparing
 * either the printed list or the rebuilt bytes. A test parses list text, builds it, puts the bytes
 * under `kPath` and dumps them from there. One test damages a record first to see the error, and
 * the sample tests take their list from the source tree.
 */
#include "list/dump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "common/input_file.h"
#include "datafile/memory_file_system.h"
#include "datafile/record_view.h"
#include "datafile/six_bit.h"
#include "list/builder.h"
#include "list/check.h"
#include "support/check_problems.h"
#include "support/read_whole_file.h"
#include "support/route_markers.h"

namespace qm::tool {
namespace {

const std::string kPath = "QM170.OVL";

MemoryFileSystem FilesWith(const std::vector<uint8_t>& bytes) {
  MemoryFileSystem files;
  files.Add(kPath, bytes);
  return files;
}

// Cuts the header lines off a printed list, up to and including the first blank line; the text
// must hold one. The dates and routes stay.
std::string RoutesPart(const std::string& printed) {
  return printed.substr(printed.find("\n\n") + 2);
}

// The dump comes back in index order, so "*W2XYZ" leads and the routes of K1ABC keep their order.
// Trailing blanks go, runs of blanks shrink to one, and the quoted leading blank stays.
TEST(DumpTest, GivesBackTheRoutesDatesAndHeader) {
  RouteList list = ParseRouteList(
      "header 1 = Dumped\n"
      "date 170 = 15 DEC 26\n"
      "date 160 = 01 JAN 26\n"
      "date 3 = UNUSED\n"
      "K1ABC via W2XYZ   \n"
      "K1ABC issue 160 via a  long   text   block\n"
      "K1ABC not W9BAD\n"
      "HELP file HELP.TXT\n"
      "*W2XYZ via \" lead\"\n"
      "A61ABCDEFGH via 01234567890\n",
      "list");
  MemoryFileSystem files = FilesWith(BuildDataFile(list));
  RouteList dumped = DumpDataFile(files, kPath);
  EXPECT_EQ(dumped.Header, list.Header);
  EXPECT_EQ(RoutesPart(PrintRouteList(dumped)),
            "date 3 = UNUSED\n"
            "date 160 = 01 JAN 26\n"
            "date 170 = 15 DEC 26\n"
            "\n"
            "*W2XYZ       via \" lead\"\n"
            "A61ABCDEFGH  via 01234567890\n"
            "HELP         file HELP.TXT\n"
            "K1ABC        via W2XYZ\n"
            "K1ABC        issue 160 via a long text block\n"
            "K1ABC        not W9BAD\n");
}

TEST(DumpTest, NamesTheRecordItCannotRead) {
  std::vector<uint8_t> bytes = BuildDataFile(ParseRouteList("date 170 = X\nK1ABC via W\n", "l"));
  IndexRecordBytes no_marker = EncodeIndexRecord("K1ABC" + std::string(11, ' '), 170, 32);
  // The only route sits two records before the last one, with end entries behind it. Overwriting
  // it in place keeps the file's length, so the missing marker is the one thing wrong.
  std::copy(no_marker.begin(), no_marker.end(),
            bytes.begin() + RecordOffset(LastIndexRecord - 2, IndexRecordLength));
  MemoryFileSystem files = FilesWith(bytes);
  try {
    DumpDataFile(files, kPath);
    // Without this a dump that throws nothing would pass the test.
    ADD_FAILURE() << "no error";
  } catch (const ListError& error) {
    EXPECT_EQ(std::string(error.what()),
              "QM170.OVL: index record 20374: no route marker, or a BlockRef without its three "
              "digits");
  }
}

// The bundled sample builds into a sound file that dumps back into the same bytes.
class SampleTest : public testing::Test {
 protected:
  static std::string DataPath(const std::string& name) {
    return std::string(QM_SOURCE_DIR) + "/data/" + name;
  }
  RouteList list_ = ParseRouteList(ReadWholeFile(DataPath("sample.routes")), "sample.routes");
  // Built from `list_`, so it must stay declared after it: members are initialized in order of
  // declaration.
  std::vector<uint8_t> bytes_ = BuildDataFile(list_);
};

TEST_F(SampleTest, BuildsChecksAndRoundTrips) {
  MemoryFileSystem files = FilesWith(bytes_);
  EXPECT_EQ(CheckDataFile(files, kPath), std::vector<std::string>{});
  std::string printed = PrintRouteList(DumpDataFile(files, kPath));
  // Bytes are compared, not text, because the printed list may differ from the sample in order and
  // spacing.
  EXPECT_EQ(BuildDataFile(ParseRouteList(printed, "dumped")), bytes_);
}

TEST_F(SampleTest, ShowsEveryKindAndNamesTextFilesThatExist) {
  std::set<std::string> kinds;
  MemoryFileSystem files = FilesWith(bytes_);
  IndexView view(files, kPath);
  // Both bounds are records of the index, hence `<=`.
  for (RecordNumber r = FirstIndexRecord; r <= LastIndexRecord; ++r) {
    kinds.insert(std::string(1, MarkerOf(*DecodeIndexRecord(view.Read(r), 32).EntryKind)));
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"<", "=", ">", "?", "@"}));
  for (const ListedRoute& route : list_.Routes) {
    if (route.Kind != ListedRouteKind::kTextFile) continue;
    std::string text = ReadWholeFile(DataPath(route.Text));
    EXPECT_NE(text.find("\r\n"), std::string::npos) << route.Text;
    // The first LF must directly follow the first CR, so a bare LF before it fails: with "\r\n" at
    // 10, "\n" has to be at 11.
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << route.Text;
  }
}

}  // namespace
}  // namespace qm::tool
