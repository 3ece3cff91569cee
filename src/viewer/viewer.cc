/*
 * Shows a named text file in one of two ways, chosen when the viewer is built: straight through
 * under a title, or in pages with prompts between them. Both ways open the file through the same
 * name check and look for a signal before each line.
 */
#include "viewer/viewer.h"

#include "base/fatal_error.h"
#include "base/text.h"
#include "console/signals.h"

namespace qm {
namespace {

constexpr int PageLength = 23;

}  // namespace

TextFileReader TextFileViewer::Open(const std::string& name) {
  // Refused before the prefix is added, so a bad name never reaches the file system.
  if (!IsPlainFileName(name)) throw FatalError(kBadFileName);
  return TextFileReader(files_.Open(prefix_ + name, MissingFile::kFatal), ThrowIfSignalled);
}

void TextFileViewer::ViewTextFile(const std::string& file_name) {
  std::string name(TrimTrailingBlanks(file_name));
  if (paged_) {
    ShowPaged(name);
  } else {
    ShowUnpaged(name);
  }
}

void TextFileViewer::ShowUnpaged(const std::string& name) {
  console_.Print("        ***** ");
  console_.Print(name);
  console_.PrintLine(" *****");
  // Opened after the title, so a failure is reported beneath it.
  TextFileReader reader = Open(name);
  // Nothing waits here when the output takes everything, so the loop looks for signals itself.
  while (!reader.AtEnd()) {
    ThrowIfSignalled();
    console_.PrintLine(reader.ReadLine());
  }
}

void TextFileViewer::ShowPaged(const std::string& name) {
  console_.PrintLine();
  console_.Print(name);
  console_.PrintLine(" may be viewed with any DOS reader or printed for your use.");
  console_.PrintLine();
  console_.PrintLine("Press Enter to view the file or type Q to return to the program.");
  console_.PrintLine();
  std::string answer = console_.Prompt("-- Start -- ");
  console_.ClearScreen();
  // Any typed text returns, not just Q; the file is opened only after Enter alone.
  if (!answer.empty()) return;
  TextFileReader reader = Open(name);
  int lines = 0;
  while (!reader.AtEnd()) {
    ThrowIfSignalled();
    ++lines;
    console_.PrintLine(reader.ReadLine());
    // The count is checked after printing, so a file of exactly 23 lines still gets "-- More --"
    // before "-- End --".
    if (lines == PageLength) {
      lines = 0;
      if (!console_.Prompt("-- More --").empty()) return;
      console_.ClearScreen();
    }
  }
  console_.Prompt("-- End -- ");
  console_.ClearScreen();
}

}  // namespace qm
