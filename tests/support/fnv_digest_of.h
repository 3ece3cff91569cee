#ifndef QM170_TESTS_SUPPORT_FNV_DIGEST_OF_H_
#define QM170_TESTS_SUPPORT_FNV_DIGEST_OF_H_

#include <cstdint>
#include <string_view>

#include "common/fnv_digest.h"

namespace qm::tool {

// The digest of a container of bytes or characters, which a test holds instead of the bytes.
template <typename Bytes>
uint64_t FnvDigestOf(const Bytes& bytes) {
  return FnvDigest(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace qm::tool

#endif  // QM170_TESTS_SUPPORT_FNV_DIGEST_OF_H_
