#ifndef QM170_TOOLS_QMTOOL_COMMON_FNV_DIGEST_H_
#define QM170_TOOLS_QMTOOL_COMMON_FNV_DIGEST_H_

#include <cstdint>
#include <string_view>

namespace qm::tool {

// 64-bit FNV-1a of some bytes: a digest every machine computes alike, cheap enough to take of a
// whole data file. Two versions of a list with the same bytes are the same to a web client; a
// test can hold the digest of an output instead of the output itself.
class FnvDigester {
 public:
  void Add(std::string_view bytes) {
    for (char byte : bytes) hash_ = (hash_ ^ static_cast<uint8_t>(byte)) * 1099511628211ULL;
  }
  uint64_t Value() const { return hash_; }

 private:
  uint64_t hash_ = 14695981039346656037ULL;
};

inline uint64_t FnvDigest(std::string_view bytes) {
  FnvDigester digester;
  digester.Add(bytes);
  return digester.Value();
}

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_COMMON_FNV_DIGEST_H_
