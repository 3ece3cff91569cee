/*
 * Loads a data file into an immutable ServedList: its bytes, an ETag, the number of keys and the
 * text files that its routes name. Load checks the whole file before it hands the list out, and a
 * problem there throws. A text file that cannot be read is just a warning. FileVersion tells
 * cheaply whether the file on disk was replaced, while the ETag depends on the bytes alone, so the
 * same content written again keeps its ETag.
 */
#include "web/served_list.h"

#include <sys/stat.h>

#include <cstdio>
#include <stdexcept>

#include "base/code_page.h"
#include "base/fatal_error.h"
#include "common/atomic_file.h"
#include "common/data_file.h"
#include "common/input_file.h"
#include "datafile/text_file.h"
#include "list/check.h"

namespace qm::tool {
namespace {

// FNV-1a over the file's bytes: two versions with the same bytes are the same to a client.
uint64_t Fingerprint(const std::string& bytes) {
  uint64_t hash = 14695981039346656037ULL;
  // The bytes are taken as unsigned: a signed char of 0x80 or more would be sign-extended and
  // change the upper bits of the hash too.
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

std::string QuotedHex(uint64_t value) {
  // Two quotes, 16 digits and the closing zero take 19 bytes. The quotes belong to the ETag
  // syntax, and the padding gives every value the same width.
  char text[20];
  std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

// The inode tells apart a file renamed into place even when its size and time equal the old one's.
bool FileVersion::operator==(const FileVersion& other) const {
  return Device == other.Device && Inode == other.Inode && Size == other.Size &&
         Modified.tv_sec == other.Modified.tv_sec && Modified.tv_nsec == other.Modified.tv_nsec;
}

std::optional<FileVersion> VersionOf(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileVersion{status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

std::string TextFileAsUtf8(FileSystem& files, const std::string& path) {
  TextFileReader reader(files.Open(path, MissingFile::kFatal));
  std::string lines;
  while (!reader.AtEnd()) {
    // Each line gets a newline, also a last one that had none in the file.
    lines += Cp437ToUtf8(reader.ReadLine());
    lines += '\n';
  }
  return lines;
}

std::shared_ptr<const ServedList> ServedList::Load(const std::string& path) {
  std::shared_ptr<ServedList> list(new ServedList());
  // The version before the bytes: a file replaced while it is read is then read again on the
  // next look, never mistaken for the version read.
  std::optional<FileVersion> version = VersionOf(path);
  std::string bytes = ReadDataFileBytes(path);
  // Checked after the read, so that an error from the read itself is the one reported. A file that
  // appeared between the two calls has no version to remember and is refused.
  if (!version) throw std::runtime_error(path + ": cannot be looked at");
  list->version_ = *version;
  list->etag_ = QuotedHex(Fingerprint(bytes));
  list->files_.Add(path, bytes);
  list->issue_ = StartOn(list->files_, path);
  CheckReport report = CheckDataFileAndCount(list->files_, path);
  // The message quotes the first problem and counts the others: with 3 problems it ends in "and 2
  // more problems".
  if (!report.Problems.empty()) {
    throw std::runtime_error(path + ": " + report.Problems.front() +
                             (report.Problems.size() > 1
                                  ? " (and " + std::to_string(report.Problems.size() - 1) +
                                        " more problems; qmtool check lists them)"
                                  : ""));
  }
  list->keys_ = report.Keys;
  // Only the names that the list's own routes hold are ever opened.
  DiskFileSystem disk;
  std::string directory = TextDirectoryOf(path);
  for (const TextFileEntry& entry : report.TextFiles) {
    std::string file_path = directory + "/" + entry.FileName;
    try {
      list->text_files_[entry.Key] = {entry.FileName, TextFileAsUtf8(disk, file_path)};
    } catch (const FatalError& error) {
      // The loop goes on, so one unreadable text file costs neither the others nor the list; its
      // key then has no entry in text_files_.
      list->warnings_.push_back(file_path + ": " + error.what());
    }
  }
  return list;
}

// The pointer leads into this list's own map, so the caller must keep the list alive while using
// it. Null means that no text file was loaded for the key.
const ServedTextFile* ServedList::TextFileOf(const std::string& key) const {
  auto it = text_files_.find(key);
  return it == text_files_.end() ? nullptr : &it->second;
}

}  // namespace qm::tool
