#ifndef QM170_TOOLS_QMTOOL_LIST_BANNER_ENTRIES_H_
#define QM170_TOOLS_QMTOOL_LIST_BANNER_ENTRIES_H_

// The entries that qm170's banner tells its user to type whatever the list holds: "?", which is
// looked up as HELP, and KIP and DOR, the list's columns. A list without them answers each with
// "not found", so import gives a list its own and build and check note the ones it lacks.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "list/text_files.h"

namespace qm::tool {

inline constexpr std::array<std::string_view, 3> kBannerKeys = {"HELP", "KIP", "DOR"};

// kBannerKeys as strings.
std::vector<std::string> BannerKeys();

// The keys of kBannerKeys for which `has_key` says no, in that order.
std::vector<std::string> MissingBannerKeys(const std::function<bool(const std::string&)>& has_key);

// The route line that gives `key` its text file, KEY.TXT: "HELP         file HELP.TXT".
std::string BannerEntryLine(const std::string& key);

// The notes, one line each, that the list or data file `file` has no entry for one of
// kBannerKeys, for each key for which `has_key` says no.
std::vector<std::string> MissingBannerKeyNotes(
    const std::string& file, const std::function<bool(const std::string&)>& has_key);

// The text files of the entries that import gives a list: the help for qm170's user, and the
// list's two columns for its maintainer to fill in.
std::vector<NewTextFile> BannerTextFiles(const std::vector<std::string>& keys);

// What a summary line adds for the text files put beside a list: "; HELP.TXT written beside it;
// KIP.TXT there already, left as it is"; empty when there were none.
std::string TextFilesPutWords(const TextFilesPut& put);

// Throws ToolError, before anything is written, when `output` is one of `files` in its
// own directory, as qm170 would find it there (in any letter case, or the same file under
// another name): writing the list there would leave no text file, and putting that file beside
// it would then find the list in its place.
void RefuseOutputThatIsATextFile(const std::string& output, const std::vector<NewTextFile>& files);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_LIST_BANNER_ENTRIES_H_
