#ifndef QM170_VIEWER_VIEWER_H_
#define QM170_VIEWER_VIEWER_H_

// The text file viewer: paged at the prompt, in one piece for one-shot runs.

#include <string>

#include "console/console.h"
#include "datafile/file_system.h"
#include "datafile/text_file.h"

namespace qm {

// Shows the text files that entries name: page by page at the prompt, in one piece when the
// program answers a single query from its command line.
class TextFileViewer {
 public:
  // Files are looked for under `directory_prefix` (QSLMAP as it stands, glued to the name).
  TextFileViewer(Console& console, FileSystem& files, std::string directory_prefix, bool paged)
      : console_(console), files_(files), prefix_(std::move(directory_prefix)), paged_(paged) {}

  void ViewTextFile(const std::string& file_name);

 private:
  TextFileReader Open(const std::string& name);
  void ShowPaged(const std::string& name);
  void ShowUnpaged(const std::string& name);

  Console& console_;
  FileSystem& files_;
  std::string prefix_;
  bool paged_;
};

}  // namespace qm

#endif  // QM170_VIEWER_VIEWER_H_
