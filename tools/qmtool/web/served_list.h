#ifndef QM170_TOOLS_QMTOOL_SERVED_LIST_H_
#define QM170_TOOLS_QMTOOL_SERVED_LIST_H_

#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>

#include "datafile/memory_file_system.h"
#include "lookup/lookup_state.h"

namespace qm::tool {

// Which file a path names and which version of it: a file replaced by a rename is another
// inode, one rewritten in place has another modification time or size.
struct FileVersion {
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  timespec Modified{};

  bool operator==(const FileVersion& other) const;
};

// The version of the file at `path`; nullopt when it cannot be looked at.
std::optional<FileVersion> VersionOf(const std::string& path);

// A text file that a route of the list shows, converted to UTF-8.
struct ServedTextFile {
  std::string Name;  // as the route holds it
  std::string Text;  // lines ended by "\n"
};

// One version of the data file, read whole into memory and never changed afterwards, so that
// any number of requests read it at once. Each request walks it with its own RouteWalk.
class ServedList {
 public:
  ServedList(const ServedList&) = delete;
  ServedList& operator=(const ServedList&) = delete;

  // Reads the data file at `path` and the text files its routes name, from the same directory.
  // Throws std::runtime_error when the file cannot be read, is no data file of the issue or
  // has a problem that qmtool check reports; a text file that cannot be read is left out, with
  // its reason in Warnings().
  static std::shared_ptr<const ServedList> Load(const std::string& path);

  RouteData Data() const { return RouteData{files_, issue_}; }
  const IssueState& Issue() const { return issue_; }
  int Keys() const { return keys_; }
  const FileVersion& Version() const { return version_; }
  // A strong validator of this version, quoted as ETag writes it.
  const std::string& ETag() const { return etag_; }
  // The modification time in seconds since the epoch.
  time_t ModifiedSeconds() const { return version_.Modified.tv_sec; }
  // The text file that `key`'s route shows, or nullptr.
  const ServedTextFile* TextFileOf(const std::string& key) const;
  const std::vector<std::string>& Warnings() const { return warnings_; }

 private:
  ServedList() = default;

  // Lookups only read; the seam's Open is not const.
  mutable MemoryFileSystem files_;
  IssueState issue_;
  int keys_ = 0;
  FileVersion version_;
  std::string etag_;
  std::map<std::string, ServedTextFile> text_files_;  // by key
  std::vector<std::string> warnings_;
};

// The text of a text file as qm170 reads it (see TextFileReader), in UTF-8, each line ending
// in LF.
std::string TextFileAsUtf8(FileSystem& files, const std::string& path);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_SERVED_LIST_H_
