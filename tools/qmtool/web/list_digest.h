#ifndef QM170_TOOLS_QMTOOL_WEB_LIST_DIGEST_H_
#define QM170_TOOLS_QMTOOL_WEB_LIST_DIGEST_H_

#include <string>
#include <string_view>

namespace qm::tool {

// The digest that a list's maintainer may publish beside the data file, as sha256sum writes it:
// QM170.OVL.sha256 beside QM170.OVL. A version is taken only when its bytes match it, so that a
// file copied in place and closed half way is never served.
std::string DigestPathOf(const std::string& data_file_path);

// The SHA-256 of `bytes`, in lower-case hex.
std::string Sha256Hex(std::string_view bytes);

// Throws std::runtime_error, naming both files and what mends them, unless `digest_text` (the
// digest file's contents) holds a line for the data file at `data_file_path` whose digest is
// that of `bytes`.
void RequireDigestMatches(const std::string& data_file_path, std::string_view bytes,
                          std::string_view digest_text);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_WEB_LIST_DIGEST_H_
