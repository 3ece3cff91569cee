/*
 * Supplies what a list needs for the keys the banner names: which keys are absent, the route lines
 * and text files that would add them, and the words that report the result. The caller passes in
 * the test for a key, so the same search serves a list and a built data file. The file contents
 * are only made here, not written; RefuseOutputThatIsATextFile has to run before any writing,
 * while a clash of names can still be avoided.
 */
#include "list/banner_entries.h"

#include <sys/stat.h>

#include "base/text.h"
#include "common/list_fault.h"
#include "common/tool_error.h"

namespace qm::tool {
namespace {

// Every line gets its own CR LF, the last one too, and an empty string in the list gives a blank
// line.
std::string DosText(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Compares device and inode, so a link to the same file counts as the same. When either path
// cannot be examined, for instance because it does not exist yet, the answer is false.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat one;
  struct stat other;
  return stat(a.c_str(), &one) == 0 && stat(b.c_str(), &other) == 0 && one.st_dev == other.st_dev &&
         one.st_ino == other.st_ino;
}

// "A", "A and B", "A, B and C".
std::string NamesJoined(const std::vector<std::string>& names) {
  std::string joined;
  for (size_t k = 0; k < names.size(); ++k)
    joined += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
  return joined;
}

}  // namespace

std::string TextFilesPutWords(const TextFilesPut& put) {
  std::string words;
  if (!put.Written.empty()) words += "; " + NamesJoined(put.Written) + " written beside it";
  if (!put.LeftAsTheyAre.empty()) {
    words += "; " + NamesJoined(put.LeftAsTheyAre) + " there already, left as " +
             (put.LeftAsTheyAre.size() == 1 ? "it is" : "they are");
  }
  return words;
}

std::vector<std::string> BannerKeys() { return {kBannerKeys.begin(), kBannerKeys.end()}; }

std::vector<std::string> MissingBannerKeys(const std::function<bool(const std::string&)>& has_key) {
  std::vector<std::string> missing;
  for (std::string_view key : kBannerKeys) {
    if (!has_key(std::string(key))) missing.emplace_back(key);
  }
  return missing;
}

std::string BannerEntryLine(const std::string& key) {
  std::string padded = key;
  // Pads the key to the column where " file " starts: HELP gets 8 blanks. A key of more than 12
  // characters would be cut here.
  padded.resize(12, ' ');
  return padded + " file " + key + ".TXT";
}

std::vector<std::string> MissingBannerKeyNotes(
    const std::string& file, const std::function<bool(const std::string&)>& has_key) {
  std::vector<std::string> notes;
  for (const std::string& key : MissingBannerKeys(has_key)) {
    // The banner offers the help as "?", but the entry to add is still keyed HELP, so the note
    // needs both words.
    std::string typed = key == "HELP" ? "?" : key;
    notes.push_back(Located(file, 0,
                            "note: no entry for " + key +
                                ", and qm170's banner tells its user to type " + typed +
                                ", which then is not found: add " + key + " file " + key +
                                ".TXT, with " + key + ".TXT beside the data file"));
  }
  return notes;
}

std::vector<NewTextFile> BannerTextFiles(const std::vector<std::string>& keys) {
  std::vector<NewTextFile> files;
  for (const std::string& key : keys) {
    if (key == "HELP") {
      files.push_back(
          {"HELP.TXT",
           DosText({"How to use the route list", "",
                    "Type a callsign and press Enter to see by which QSL route its card goes:",
                    "the manager of the current issue first, then the routes of older issues",
                    "with the issue and date they come from. \"+\" and \"-\" show the next and",
                    "the previous call of the list, KIP and DOR the list's columns, and Enter",
                    "on an empty line ends the program.", "",
                    "Check a route of an older issue before you send a card."})});
    } else {
      files.push_back({key + ".TXT", DosText({key + ": a column of the route list", "",
                                              "The list's maintainer writes this column here."})});
    }
  }
  return files;
}

void RefuseOutputThatIsATextFile(const std::string& output, const std::vector<NewTextFile>& files) {
  std::string directory = TextDirectoryOf(output);
  for (const NewTextFile& file : files) {
    // Both tests are needed. The names catch help.txt against HELP.TXT even when neither file
    // exists yet, and SameFile catches an existing output that reaches the text file through a
    // link or another path.
    if (UpperCase(BaseName(output)) == UpperCase(file.Name) ||
        SameFile(output, TextFilePath(directory, file.Name))) {
      throw ToolError(FaultKind::kOutput, output,
                      "this is the text file " + file.Name +
                          " that is written beside the list; nothing written",
                      "name the list otherwise, as in LIST.routes");
    }
  }
}

}  // namespace qm::tool
