#ifndef QM170_DATAFILE_MEMORY_FILE_SYSTEM_H_
#define QM170_DATAFILE_MEMORY_FILE_SYSTEM_H_

// Files held in memory: what qmtool reads whole, and the tests' and fuzzers' files. A library
// of its own, which qm170 does not link.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datafile/file_system.h"

namespace qm {

// Files held in memory, by exact path.
class MemoryFileSystem : public FileSystem {
 public:
  void Add(const std::string& path, std::vector<uint8_t> bytes);
  void Add(const std::string& path, const std::string& bytes);
  // The file holds `bytes` as they are, shared with whoever else holds them.
  void Add(const std::string& path, std::shared_ptr<const std::vector<uint8_t>> bytes);
  std::unique_ptr<ReadableFile> Open(const std::string& path, MissingFile missing) override;

 private:
  std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> files_;
};

}  // namespace qm

#endif  // QM170_DATAFILE_MEMORY_FILE_SYSTEM_H_
