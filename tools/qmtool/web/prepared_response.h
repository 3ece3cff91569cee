#ifndef QM170_TOOLS_QMTOOL_WEB_PREPARED_RESPONSE_H_
#define QM170_TOOLS_QMTOOL_WEB_PREPARED_RESPONSE_H_

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "web/web_api.h"

namespace qm::tool {

// What the allocator keeps beside each block it hands out (glibc: a size word, rounded to 16).
inline constexpr size_t kAllocationOverhead = 16;

// The heap that a string holds beyond itself: nothing while it fits in the string's own bytes.
inline size_t HeapBytes(const std::string& text) {
  constexpr size_t kInPlace = sizeof(std::string) - sizeof(size_t) - sizeof(char*) - 1;
  return text.capacity() <= kInPlace ? 0 : text.capacity() + 1 + kAllocationOverhead;
}

// An answer as the server sends it: its header lines written out once, so that an answer kept
// for many requests is sent as it is, neither copied nor rebuilt.
struct PreparedResponse {
  int Status = 200;
  std::string HeaderLines;  // "Name: value\r\n" each; the server adds the length and Connection
  std::string Body;         // sent for GET; a HEAD request gets the headers alone
  bool Validated = false;   // carries an ETag: a client holding the list's version gets 304
  // The connections sending it now, however many requests share it: the server counts the
  // memory of an answer that clients have yet to take once, with the first (HttpServer).
  mutable std::atomic<size_t> Senders = 0;

  // What the answer holds on the heap and in itself, for a bound on memory.
  size_t MemoryBytes() const;
};

std::shared_ptr<const PreparedResponse> Prepare(WebResponse response);

// The answer to one request as the server sends it: one made or kept for it, which it holds
// (Holds), or one that the version of the list the connection holds has prepared, which lives as
// long as that version and is sent without any count of references touched.
struct ServedAnswer {
  ServedAnswer() = default;
  // Implicit: an answer made for the request is served as it is.
  ServedAnswer(std::shared_ptr<const PreparedResponse> made)
      : Response(made.get()), Holds(std::move(made)) {}
  static ServedAnswer OfVersion(const PreparedResponse& prepared) {
    ServedAnswer answer;
    answer.Response = &prepared;
    return answer;
  }

  explicit operator bool() const { return Response != nullptr; }
  const PreparedResponse* operator->() const { return Response; }
  const PreparedResponse& operator*() const { return *Response; }

  const PreparedResponse* Response = nullptr;
  std::shared_ptr<const PreparedResponse> Holds;  // empty for a version's prepared answer
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_WEB_PREPARED_RESPONSE_H_
