#include "datafile/query_file_system.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "base/fatal_error.h"
#include "datafile/memory_file_system.h"
#include "support/recording_file_system.h"

namespace qm {
namespace {

constexpr size_t kBlock = QueryFileSystem::BlockSize;

// Files in memory whose opens are counted and whose reads are recorded.
struct CountingFileSystem : test::RecordedFiles, test::ReadRecorder {
  CountingFileSystem() : test::ReadRecorder(Files) {}
};

// Bytes that tell their offset apart: byte i is i * 7 + version, modulo 256.
std::vector<uint8_t> Pattern(size_t size, uint8_t version = 0) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + version);
  return bytes;
}

std::vector<uint8_t> ReadThrough(FileSystem& files, const std::string& path, int64_t offset,
                                 size_t length) {
  std::vector<uint8_t> bytes(length);
  bytes.resize(files.Open(path, MissingFile::kReadsAsEmpty)->ReadAt(offset, bytes.data(), length));
  return bytes;
}

TEST(QueryFileSystemTest, ReadsWhatTheFileHolds) {
  struct Case {
    size_t file_size;
    int64_t offset;
    size_t length;
  } cases[] = {
      {20000, 221, 13},                 // an index record
      {20000, kBlock - 5, 13},          // across two blocks
      {20000, kBlock, kBlock},          // one whole block
      {20000, 10, 3 * kBlock},          // over several blocks
      {20000, 19995, 13},               // cut by the end of the file
      {20000, 20000, 13},               // at the end of the file
      {20000, 30000, 13},               // past it
      {2 * kBlock, 2 * kBlock - 1, 9},  // the end of the file is the end of a block
      {0, 0, 13},                       // an empty file
      {700000, 651400, 9},              // past the addressed region, read as it stands
  };
  for (const Case& c : cases) {
    CountingFileSystem disk;
    disk.Files.Add("F", Pattern(c.file_size));
    QueryFileSystem query(disk);
    EXPECT_EQ(ReadThrough(query, "F", c.offset, c.length),
              ReadThrough(disk.Files, "F", c.offset, c.length))
        << c.file_size << " " << c.offset << " " << c.length;
  }
  // A missing data file reads as empty, as its file system says.
  CountingFileSystem disk;
  QueryFileSystem query(disk);
  EXPECT_TRUE(ReadThrough(query, "MISSING", 0, 13).empty());
}

TEST(QueryFileSystemTest, OneOpenAndEachByteReadOncePerQuery) {
  CountingFileSystem disk;
  disk.Files.Add("F", Pattern(300000));
  QueryFileSystem query(disk);
  // Views opened one after another, as the search, the walk and the dates open them, reading
  // records again and records beside them.
  for (int64_t offset : {132000, 66000, 132013, 221, 132000, 358020, 358020, 132026, 66000})
    ReadThrough(query, "F", offset, 13);
  EXPECT_EQ(disk.opens, 1);
  std::set<test::ReadRecorder::Range> distinct(disk.ranges.begin(), disk.ranges.end());
  EXPECT_EQ(distinct.size(), disk.ranges.size()) << "a block read twice";
  EXPECT_EQ(disk.ranges.size(), 4U);  // the blocks of 221, 66000, 132000 and 358020

  // The next query opens the file anew and reads again.
  query.EndQuery();
  ReadThrough(query, "F", 132000, 13);
  EXPECT_EQ(disk.opens, 2);
  EXPECT_EQ(disk.ranges.size(), 5U);
}

TEST(QueryFileSystemTest, AFileReplacedDuringAQueryIsSeenByTheNextQuery) {
  CountingFileSystem disk;
  disk.Files.Add("F", Pattern(100000, 0));
  QueryFileSystem query(disk);
  EXPECT_EQ(ReadThrough(query, "F", 0, 13), ReadThrough(disk.Files, "F", 0, 13));
  // Replaced as a rename replaces it: whoever holds the old file reads the old bytes on.
  std::vector<uint8_t> old_far = ReadThrough(disk.Files, "F", 90000, 13);
  disk.Files.Add("F", Pattern(100000, 1));
  EXPECT_EQ(ReadThrough(query, "F", 90000, 13), old_far);
  query.EndQuery();
  EXPECT_EQ(ReadThrough(query, "F", 90000, 13), ReadThrough(disk.Files, "F", 90000, 13));
  EXPECT_NE(ReadThrough(query, "F", 90000, 13), old_far);
}

TEST(QueryFileSystemTest, TextFilesAreOpenedAsTheirFileSystemOpensThem) {
  CountingFileSystem disk;
  disk.Files.Add("QMHELP.TXT", "help\r\n");
  QueryFileSystem query(disk);
  for (int k = 0; k < 2; ++k) {
    auto file = query.Open("QMHELP.TXT", MissingFile::kFatal);
    uint8_t bytes[8];
    EXPECT_EQ(file->ReadAt(0, bytes, sizeof bytes), 6U);
  }
  EXPECT_EQ(disk.opens, 2);
  EXPECT_THROW(query.Open("KIP.TXT", MissingFile::kFatal), FatalError);
}

}  // namespace
}  // namespace qm
