/*
 * Builds one version of a served list in memory and proves that its files held still meanwhile.
 * Load notes each file's version before reading it, checks the bytes against the digest and the
 * list's rules, and turns the text files into finished answers. Only then does it look at the
 * versions again, and it gives the list up if one moved. The result is handed out as const, so
 * requests share it without a lock.
 */
#include "web/served_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "base/code_page.h"
#include "base/fatal_error.h"
#include "common/atomic_file.h"
#include "common/data_file.h"
#include "common/fnv_digest.h"
#include "common/input_file.h"
#include "common/plural.h"
#include "datafile/text_file.h"
#include "list/check.h"
#include "list/text_files.h"
#include "readers/json_output.h"
#include "web/list_digest.h"

namespace qm::tool {
namespace {

// What mends a file that the service may not read. The service runs as a user of its own, which
// can read only what everyone may.
std::string ReadableFix(const std::string& path) {
  return "make it readable by the service's user: chmod 644 " + path;
}

// Throws when `path` exists but may not be read, naming the fix.
void RequireReadAllowed(const std::string& path) {
  // access sets errno only when it fails, so the result is tested first. Failures other than a
  // refused permission, such as a missing file, pass through here and are left to the caller's own
  // read.
  if (access(path.c_str(), R_OK) != 0 && (errno == EACCES || errno == EPERM)) {
    throw std::runtime_error(path + ": " + std::strerror(errno) + ": " + ReadableFix(path));
  }
}

// Reads the text file that `entry` names, beside the data file, as the list serves it. Throws
// for a problem that qmtool check reports; missing or too long, it is not available.
ServedTextFile ReadTextFile(const std::string& directory, const TextFileEntry& entry,
                            std::vector<std::string>& warnings) {
  // The entry starts out unavailable with its answer already built, so the early returns below
  // hand back something that can be served as it is.
  ServedTextFile file{entry.FileName,
                      false,
                      "",
                      UnavailableTextJson(entry.Key, entry.FileName, kTextNotAvailable),
                      directory + "/" + entry.FileName,
                      std::nullopt};
  // The name is checked before it is used to look at the disk.
  if (std::optional<std::string> problem = TextFileNameProblem(entry))
    throw std::runtime_error(*problem);
  const std::string shown_as = ": its route shows \"" + std::string(kTextNotAvailable) + "\"";
  if (TextFileIsMissing(directory, entry)) {
    warnings.push_back(directory + "/" + entry.FileName + " is not there" + shown_as +
                       "; put it beside the data file and send SIGHUP to read it");
    return file;
  }
  std::string path = TextFilePath(directory, entry.FileName);
  file.Path = path;
  // Taken before the bytes and before the length check, so that Load notices a change during the
  // read, and also one to a file that is too long.
  file.Version = VersionOf(path);
  RequireReadAllowed(path);
  std::optional<std::string> bytes = ReadFileOfAtMost(path, kLongestServedTextFile);
  if (!bytes) {
    warnings.push_back(path + " is longer than the " +
                       std::to_string(kLongestServedTextFile >> 20) + " MiB served" + shown_as +
                       "; shorten it and send SIGHUP to read it");
    return file;
  }
  // The check and the conversion both work on the bytes just read, so what is served is what was
  // checked, even if the file changes now.
  MemoryFileSystem text;
  text.Add(path, *bytes);
  if (std::optional<std::string> problem = TextFileContentProblem(text, path, entry))
    throw std::runtime_error(*problem);
  file.Available = true;
  file.Text = TextFileAsUtf8(text, path);
  file.Answer = TextFileJson(entry.Key, entry.FileName, file.Text);
  return file;
}

std::string QuotedHex(uint64_t value) {
  // Two quotes, 16 digits and the final zero take 19 bytes. The value 255 gives
  // "00000000000000ff", padded so that every tag has the same length.
  char text[20];
  std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

bool FileVersion::operator==(const FileVersion& other) const {
  return Device == other.Device && Inode == other.Inode && Size == other.Size &&
         Modified.tv_sec == other.Modified.tv_sec && Modified.tv_nsec == other.Modified.tv_nsec &&
         Changed.tv_sec == other.Changed.tv_sec && Changed.tv_nsec == other.Changed.tv_nsec;
}

std::optional<FileVersion> VersionOf(const std::string& path) {
  struct stat status {};
  // A failed stat leaves its reason in errno, which Load reports straight after the call.
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileVersion{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

std::string TextFileAsUtf8(FileSystem& files, const std::string& path) {
  TextFileReader reader(files.Open(path, MissingFile::kFatal));
  std::string lines;
  while (!reader.AtEnd()) {
    lines += Cp437ToUtf8(reader.ReadLine());
    lines += '\n';
  }
  return lines;
}

std::shared_ptr<const ServedList> ServedList::Load(const std::string& path, ServiceTerms terms) {
  // The constructor is private, so std::make_shared could not reach it.
  std::shared_ptr<ServedList> list(new ServedList());
  // The version before and after the bytes: a file changed while it is read is not taken.
  std::optional<FileVersion> version = VersionOf(path);
  if (!version) throw std::runtime_error(path + ": " + std::strerror(errno));
  RequireReadAllowed(path);
  std::string bytes = ReadDataFileBytes(path);
  const std::string digest_path = DigestPathOf(path);
  list->digest_version_ = VersionOf(digest_path);
  // A digest file is optional: without one the bytes go unmatched. With one, they are matched
  // before anything parses them.
  if (list->digest_version_) {
    RequireReadAllowed(digest_path);
    constexpr size_t kLongestDigestFile = 64 << 10;
    std::optional<std::string> digest = ReadFileOfAtMost(digest_path, kLongestDigestFile);
    if (!digest) throw std::runtime_error(digest_path + ": longer than sha256sum writes it");
    RequireDigestMatches(path, bytes, *digest);
  }
  // The fingerprint covers the data file and then each text answer in the report's order, so the
  // ETag also changes when only a text file is edited, appears or goes missing.
  FnvDigester fingerprint;
  fingerprint.Add(bytes);
  list->version_ = *version;
  list->path_ = path;
  list->source_ = terms.Source;
  list->files_.Add(path, bytes);
  list->issue_ = LoadServedIssue(list->files_, path);
  CheckReport report = CheckDataFileAndCount(list->files_, path);
  if (!report.Problems.empty()) {
    // Only the first problem is spelled out: with three, the message ends its account with "(and 2
    // more problems)".
    throw std::runtime_error(
        path + ": " + report.Problems.front() +
        (report.Problems.size() > 1
             ? " (and " + Counted(report.Problems.size() - 1, "more problem", "more problems") + ")"
             : "") +
        ": qmtool check " + path + " lists them; build the list again");
  }
  list->keys_ = report.Keys;
  // Only the names that the list's own routes hold are ever opened.
  std::string directory = TextDirectoryOf(path);
  for (const TextFileEntry& entry : report.TextFiles) {
    list->text_keys_.push_back(entry.Key);
    ServedTextFile file = ReadTextFile(directory, entry, list->warnings_);
    fingerprint.Add(file.Answer);
    list->text_files_[entry.Key] = std::move(file);
  }
  // The digest's version is compared as an optional, so a digest that appeared or vanished during
  // the load also counts as a change.
  if (VersionOf(path) != version || VersionOf(digest_path) != list->digest_version_) return nullptr;
  for (const auto& [key, file] : list->text_files_)
    if (file.Version && VersionOf(file.Path) != file.Version) return nullptr;
  list->etag_ = QuotedHex(fingerprint.Value());
  list->in_service_since_ = std::time(nullptr);
  // With OtherInServiceUntil at 100, a version entering service in second 100 may share it, and
  // one entering in second 101 does not.
  list->may_share_its_second_ = terms.OtherInServiceUntil >= list->in_service_since_;
  return list;
}

const ServedTextFile* ServedList::TextFileOf(const std::string& key) const {
  // The pointer leads into the map, so it is good only while the caller keeps the list alive.
  auto it = text_files_.find(key);
  return it == text_files_.end() ? nullptr : &it->second;
}

}  // namespace qm::tool
