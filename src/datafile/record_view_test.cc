/*
 * Checks that the record views turn record numbers into the right file offsets and fill what the
 * file lacks with zeros. Expected offsets are written out as numbers, so an error in the layout
 * constants shows up here instead of cancelling out.
 */
#include "datafile/record_view.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "datafile/memory_file_system.h"

namespace qm {
namespace {

// A file whose byte at offset i is (i * 7 + i / 251) & 255, so every record differs.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  // Without the i / 251 term the bytes would repeat every 256 offsets, and a read displaced by
  // that much would pass unnoticed.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + i / 251) & 255);
  return bytes;
}

template <int Length>
void ExpectRecordAt(std::span<const uint8_t, Length> record, const std::vector<uint8_t>& file,
                    int64_t offset) {
  for (int k = 0; k < Length; ++k) {
    // Past the end of the file zero is expected. The last text case, at offset 2100336, lies
    // wholly there, since the file is 651402 bytes long; the last call case ends exactly at its
    // end.
    uint8_t expected = offset + k < static_cast<int64_t>(file.size()) ? file[offset + k] : 0;
    ASSERT_EQ(record[k], expected) << "offset " << offset + k;
  }
}

TEST(RecordViewTest, RecordsLieAtTheirOffsets) {
  const std::vector<uint8_t> file = Pattern(AddressableEnd);
  MemoryFileSystem files;
  files.Add("F", file);
  struct IndexCase {
    RecordNumber record;
    int64_t offset;
  } index_cases[] = {{18, 221}, {20376, 264875}};
  for (auto c : index_cases) {
    IndexView view(files, "F");
    ExpectRecordAt<IndexRecordLength>(view.Read(c.record), file, c.offset);
  }
  struct TextCase {
    RecordNumber record;
    int64_t offset;
  } text_cases[] = {
      {4732, 264936}, {4741, 265440}, {6366, 356440}, {TextBlockBase + 32767, 2100336}};
  for (auto c : text_cases) {
    TextView view(files, "F");
    ExpectRecordAt<TextRecordLength>(view.Read(c.record), file, c.offset);
  }
  struct CallCase {
    RecordNumber record;
    int64_t offset;
  } call_cases[] = {{39612, 356499}, {39781, 358020}, {CallCellBase + 32767, 651393}};
  for (auto c : call_cases) {
    CallView view(files, "F");
    ExpectRecordAt<CallRecordLength>(view.Read(c.record), file, c.offset);
  }
}

TEST(RecordViewTest, BytesPastTheEndReadAsZero) {
  MemoryFileSystem files;
  // The header block starts at 264936, so its bytes 0 to 3 exist and the rest must read as zero.
  files.Add("short", Pattern(264940));  // ends four bytes into the first header block
  TextView view(files, "short");
  auto header = view.Read(4732);
  EXPECT_EQ(header[3], Pattern(264940)[264939]);
  for (int k = 4; k < TextRecordLength; ++k) EXPECT_EQ(header[k], 0);
  // Read returns a span over the view's own buffer, so this call overwrites what `header` shows;
  // its checks have to come first.
  auto block = view.Read(4741);
  EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](uint8_t b) { return b == 0; }));
  files.Add("empty", std::vector<uint8_t>());
  CallView empty(files, "empty");
  auto cell = empty.Read(39781);
  EXPECT_TRUE(std::all_of(cell.begin(), cell.end(), [](uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace qm
