#ifndef QM170_TOOLS_QMTOOL_WEB_SERVED_LIST_H_
#define QM170_TOOLS_QMTOOL_WEB_SERVED_LIST_H_

#include <sys/stat.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datafile/memory_file_system.h"
#include "lookup/lookup_state.h"

namespace qm::tool {

// Which file a path names and which version of it: a file replaced by a rename is another
// inode, one rewritten in place has another modification time or size, and one whose mode or
// owner changed has another status change time.
struct FileVersion {
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  timespec Modified{};
  timespec Changed{};

  bool operator==(const FileVersion& other) const;
};

// The version of the file at `path`; nullopt when it cannot be looked at.
std::optional<FileVersion> VersionOf(const std::string& path);

// The most of a text file that is served: the help and the columns are a few pages each, and
// each version keeps its text files in memory.
inline constexpr size_t kLongestServedTextFile = 1 << 20;

// The words shown for a text file that the list names but that is not served.
inline constexpr const char* kTextNotAvailable = "text not available";

// A text file that a route of the list shows, read once for the version of the list.
struct ServedTextFile {
  std::string Name;        // as the route holds it
  bool Available = false;  // false when it is missing or longer than kLongestServedTextFile
  std::string Text;        // in UTF-8, lines ended by "\n", as the page shows it
  // The body of /api/v1/text/KEY, built once: the text, or that it is not available.
  std::string Answer;
  std::string Path;                    // where it was looked for, beside the data file
  std::optional<FileVersion> Version;  // as it was read; nullopt when it was not there
};

// Where a list in service comes from: the file that the service serves, or the sample that
// stands in for it while that file is not there or does not load.
enum class ListSource { kInstalled, kSample };

// The word that the API, /healthz and /metrics give for `source`.
inline const char* SourceName(ListSource source) {
  return source == ListSource::kSample ? "sample" : "installed";
}

// What a version of the list is loaded for.
struct ServiceTerms {
  ListSource Source = ListSource::kInstalled;
  // The latest second in which another version may have gone into service: the version
  // before's, or the server's start (a server before it may have served another version in
  // that second). A version in service within that second cannot be told from the other by
  // its Last-Modified.
  time_t OtherInServiceUntil = 0;
};

// One version of the data file, read whole into memory and never changed afterwards, so that
// any number of requests read it at once. Each request walks it with its own RouteWalk.
class ServedList {
 public:
  ServedList(const ServedList&) = delete;
  ServedList& operator=(const ServedList&) = delete;

  // Reads the data file at `path` and the text files its routes name, from the same directory.
  // Throws std::runtime_error, with the reason and what mends it, when the file cannot be read,
  // does not match the digest published beside it (DigestPathOf),
  // is no data file of the issue or has a problem that qmtool check reports, a text file's
  // among them; a text file that is missing or too long is left out, with its reason in
  // Warnings(). Returns nullptr when the file changed while it was read: what was read may be
  // part of one version and part of another.
  static std::shared_ptr<const ServedList> Load(const std::string& path, ServiceTerms terms = {});

  RouteData Data() const { return RouteData{files_, issue_}; }
  const IssueState& Issue() const { return issue_; }
  int Keys() const { return keys_; }
  const FileVersion& Version() const { return version_; }
  // The version of the digest beside the data file that this version matched; nullopt when
  // there was none.
  const std::optional<FileVersion>& DigestVersion() const { return digest_version_; }
  // A strong validator of this version, quoted as ETag writes it.
  const std::string& ETag() const { return etag_; }
  // The modification time in seconds since the epoch.
  time_t ModifiedSeconds() const { return version_.Modified.tv_sec; }
  // When this version went into service, in seconds since the epoch: its Last-Modified, never
  // ahead of the clock.
  time_t InServiceSince() const { return in_service_since_; }
  // Whether another version may have gone into service within the same second, so that a
  // client's If-Modified-Since cannot tell which of them it holds.
  bool MayShareItsSecond() const { return may_share_its_second_; }
  ListSource Source() const { return source_; }
  const std::string& Path() const { return path_; }
  // The text file that `key`'s route shows, or nullptr.
  const ServedTextFile* TextFileOf(const std::string& key) const;
  // Every text file that the routes show, by key, as this version read them.
  const std::map<std::string, ServedTextFile>& TextFiles() const { return text_files_; }
  // The keys whose route shows a text file, whether that file could be read or not.
  const std::vector<std::string>& TextKeys() const { return text_keys_; }
  const std::vector<std::string>& Warnings() const { return warnings_; }

 private:
  ServedList() = default;

  // Lookups only read; the seam's Open is not const.
  mutable MemoryFileSystem files_;
  IssueState issue_;
  int keys_ = 0;
  FileVersion version_;
  std::optional<FileVersion> digest_version_;
  std::string path_;
  ListSource source_ = ListSource::kInstalled;
  time_t in_service_since_ = 0;
  bool may_share_its_second_ = false;
  std::string etag_;
  std::map<std::string, ServedTextFile> text_files_;  // by key
  std::vector<std::string> text_keys_;
  std::vector<std::string> warnings_;
};

// The text of a text file as qm170 reads it (see TextFileReader), in UTF-8, each line ending
// in LF.
std::string TextFileAsUtf8(FileSystem& files, const std::string& path);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_WEB_SERVED_LIST_H_
