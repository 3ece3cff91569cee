/*
 * Checks a data file's bytes against the SHA-256 listed for it in sha256sum output.
 * RequireDigestMatches looks up the line for the file's base name, hashes the bytes and compares
 * the two as lower-case hex. Nothing here opens a file: the caller supplies both the bytes and the
 * listing, and the paths serve only for the lookup and the messages.
 */
#include "web/list_digest.h"

#include <nettle/sha2.h>

#include <array>
#include <cctype>
#include <optional>
#include <stdexcept>

namespace qm::tool {
namespace {

// The digest as sha256sum writes it: two hex digits a byte.
constexpr size_t kHexDigestLength = size_t{2} * SHA256_DIGEST_SIZE;

// The result is a view into `path`, which must outlive it; "data/a.txt" gives "a.txt", and a path
// ending in a slash gives an empty name.
std::string_view BaseName(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool IsHexDigest(std::string_view text) {
  if (text.size() != kHexDigestLength) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The digest that a line of sha256sum's output gives for the file named `name`: "HEX  NAME" or,
// in binary mode, "HEX *NAME"; the name may carry a directory.
std::optional<std::string> DigestFor(std::string_view text, std::string_view name) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline leaves `text` empty, which ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Left in place, the '\r' of a CRLF line would count as part of the name.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // 64 digits, two separators and at least one character of name make 67; testing the size first
    // keeps both indexes in range.
    if (line.size() < kHexDigestLength + 3 || line[kHexDigestLength] != ' ' ||
        (line[kHexDigestLength + 1] != ' ' && line[kHexDigestLength + 1] != '*'))
      continue;
    std::string_view digest = line.substr(0, kHexDigestLength);
    // Directories are ignored, so "x/a" and "y/a" both match "a", and the first such line wins.
    if (!IsHexDigest(digest) || BaseName(line.substr(kHexDigestLength + 2)) != name) continue;
    // Sha256Hex writes lower case and the digests are compared as strings, so a listing in upper
    // case must be folded.
    std::string lower(digest);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
  }
  return std::nullopt;
}

}  // namespace

std::string DigestPathOf(const std::string& data_file_path) { return data_file_path + ".sha256"; }

std::string Sha256Hex(std::string_view bytes) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
  std::array<uint8_t, SHA256_DIGEST_SIZE> digest{};
  sha256_digest(&context, digest.size(), digest.data());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t byte : digest) {
    // High half first: 0xA7 becomes "a7".
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

// Returns only on a match; a missing line and a differing digest both throw std::runtime_error.
void RequireDigestMatches(const std::string& data_file_path, std::string_view bytes,
                          std::string_view digest_text) {
  const std::string digest_path = DigestPathOf(data_file_path);
  std::string_view name = BaseName(data_file_path);
  std::optional<std::string> published = DigestFor(digest_text, name);
  if (!published) {
    throw std::runtime_error(digest_path + " holds no SHA-256 of " + std::string(name) +
                             " as sha256sum writes it: publish it again, as sha256sum " +
                             std::string(name) + " > " + std::string(BaseName(digest_path)));
  }
  std::string actual = Sha256Hex(bytes);
  if (actual != *published) {
    throw std::runtime_error(data_file_path + ": its SHA-256 is " + actual + ", not the " +
                             *published + " of " + digest_path +
                             ": it is not the version published (not yet whole, or another); it "
                             "is taken once the two match");
  }
}

}  // namespace qm::tool
