#ifndef QM170_DATAFILE_QUERY_FILE_SYSTEM_H_
#define QM170_DATAFILE_QUERY_FILE_SYSTEM_H_

// The data file as one query sees it: opened once, each of its bytes read at most once.

#include <memory>
#include <string>

#include "datafile/file_system.h"

namespace qm {

// Holds the data file open from the first view a query opens until EndQuery, so that every
// view of the query reads the same file through one open. What is read is kept for the rest of
// the query in blocks of the addressed region, each read from the file at most once; an open
// costs more than a read, and a read more than a copy.
//
// A file replaced by rename during the query is therefore seen only by the next one, and an
// answer never mixes two versions. A file written in place under a running query can still be
// read part old, part new: rewriting a file that a reader has open is the writer's fault.
// Text files (MissingFile::kFatal) are opened as the underlying FileSystem opens them.
class QueryFileSystem : public FileSystem {
 public:
  // Bytes taken from the file in one read: the last probes of a search, the cells of the
  // dates and a key's continuations lie within a few hundred bytes of each other. Smaller
  // blocks cost more reads, larger ones more fresh pages of memory for each run to fault in.
  static constexpr size_t BlockSize = 512;

  explicit QueryFileSystem(FileSystem& files) : files_(files) {}

  std::unique_ptr<ReadableFile> Open(const std::string& path, MissingFile missing) override;

  // Ends the query: the file is closed (once no view holds it) and what was read of it
  // forgotten; the next view opens the file anew.
  void EndQuery();

 private:
  class Snapshot;
  class View;

  FileSystem& files_;
  std::string path_;
  std::shared_ptr<Snapshot> snapshot_;
};

}  // namespace qm

#endif  // QM170_DATAFILE_QUERY_FILE_SYSTEM_H_
