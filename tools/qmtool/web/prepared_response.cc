/*
 * Turns a WebResponse into the form that is kept and sent, and counts the memory it holds. Strings
 * are sized closely because MemoryBytes goes by their capacity, not their length.
 */
#include "web/prepared_response.h"

namespace qm::tool {

size_t PreparedResponse::MemoryBytes() const {
  // Made by make_shared: one allocation holds the answer and its count of references.
  return kAllocationOverhead + sizeof(*this) + 2 * sizeof(long) + HeapBytes(HeaderLines) +
         HeapBytes(Body);
}

std::shared_ptr<const PreparedResponse> Prepare(WebResponse response) {
  auto prepared = std::make_shared<PreparedResponse>();
  prepared->Status = response.Status;
  prepared->Validated = !response.Header("ETag").empty();
  size_t length = 0;
  // The 4 is for ": " and "\r\n": an ETag header with an 18-character value takes 4 + 18 + 4 = 26
  // bytes.
  for (const auto& [name, value] : response.Headers) length += name.size() + value.size() + 4;
  prepared->HeaderLines.reserve(length);
  for (const auto& [name, value] : response.Headers) {
    prepared->HeaderLines += name;
    prepared->HeaderLines += ": ";
    prepared->HeaderLines += value;
    prepared->HeaderLines += "\r\n";
  }
  prepared->Body = std::move(response.Body);
  prepared->Body.shrink_to_fit();
  return prepared;
}

}  // namespace qm::tool
