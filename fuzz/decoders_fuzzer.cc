// The record decoders on any bytes and any bias text: a decoded record keeps the shape its
// readers rely on, and with a whole-number bias the encoders give the bytes back.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/numbers.h"
#include "datafile/codec_error.h"
#include "datafile/six_bit.h"
#include "datafile/text_block.h"
#include "support/route_markers.h"

namespace {

// Aborts rather than throws, so no catch clause below can swallow a failed check, and the fuzzer
// records the input as a crash.
void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// Cuts the next N bytes off the front of `bytes`, so successive calls read successive records.
// When fewer are left, the rest of the record stays zero.
template <size_t N>
std::array<uint8_t, N> Take(std::string_view& bytes) {
  std::array<uint8_t, N> record{};
  size_t n = std::min(N, bytes.size());
  std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), record.begin());
  bytes.remove_prefix(n);
  return record;
}

void CheckIndexRecord(const qm::IndexRecordBytes& record, qm::CharBias bias, bool whole_bias) {
  qm::IndexEntry entry;
  try {
    entry = qm::DecodeIndexRecord(record, bias);
  } catch (const qm::CodecError&) {
    // A refusal is an acceptable answer to arbitrary bytes; an exception of another type escapes
    // and ends the run.
    return;
  }
  const std::string& text = entry.EntryText;
  // A negative position becomes a huge size_t, so the range check below stops it, like 0, before
  // text[position - 1] is read.
  auto position = static_cast<size_t>(entry.MarkerPosition);
  if (text.size() != qm::IndexTextLength) Fail("entry text is not 16 characters");
  if (position < 1 || position > text.size()) Fail("marker position outside the text");
  if (!entry.EntryKind || qm::MarkerOf(*entry.EntryKind) != text[position - 1]) {
    Fail("kind is not the marker");
  }
  if (text.find_first_of(qm::RouteKindMarkers) != position - 1) Fail("not the first marker");
  if (entry.EntryKey != text.substr(0, position - 1)) Fail("key is not the text before it");
  if (entry.EntryIssue != record[12]) Fail("issue");
  try {
    int n = qm::DecodeBlockRef(entry.AfterMarker(), bias);
    if (n < 0 || n > qm::MaxBlockRef) Fail("block reference out of range");
  } catch (const qm::CodecError&) {
    // A marker at position 13 leaves 16 - 13 = 3 characters behind it, so a refusal is accepted
    // from position 14 on.
    if (position <= 13) Fail("block reference refused with room for its digits");
  }
  if (whole_bias && qm::EncodeIndexRecord(text, record[12], static_cast<int>(bias)) != record)
    Fail("index record does not encode back");
}

void CheckCallCell(const qm::CallRecordBytes& record, qm::CharBias bias, bool whole_bias) {
  std::string cell;
  try {
    cell = qm::DecodeCallCell(record, bias);
  } catch (const qm::CodecError&) {
    return;
  }
  if (cell.size() != qm::CallCellLength) Fail("call cell is not 12 characters");
  if (whole_bias && qm::EncodeCallCell(cell, static_cast<int>(bias)) != record)
    Fail("call cell does not encode back");
}

// Decoding stands outside any try block, so an exception on any byte pattern counts as a failure.
// A text shorter than the full length is not encoded back.
void CheckTextBlock(const qm::TextRecordBytes& record) {
  std::string text = qm::DecodeTextBlock(record);
  if (text.empty() || text.size() > qm::TextBlockLength) Fail("text block length");
  if (text.find("  ") != std::string::npos) Fail("blank run left in a text block");
  if (text.size() == qm::TextBlockLength && qm::EncodeTextBlock(text) != record)
    Fail("text block does not encode back");
}

}  // namespace

// The input: the bias as a text up to the first line feed, then an index record, a call cell
// and a text block (missing bytes are zero).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  size_t line_end = bytes.find('\n');
  std::string_view bias_text = bytes.substr(0, line_end);
  // With "32\nAB", line_end is 2, three bytes go and the index record begins with "AB". Without a
  // line feed the whole input is the bias and the records are all zero.
  bytes.remove_prefix(line_end == std::string_view::npos ? bytes.size() : line_end + 1);
  auto bias = static_cast<qm::CharBias>(qm::NumericValue(bias_text));
  // The encoders take the bias as an int, so only a bias that survives that cast exactly is
  // checked both ways; 32.5 is used for decoding alone.
  bool whole_bias = bias >= 0 && bias <= 192 && std::floor(bias) == bias;
  CheckIndexRecord(Take<qm::IndexRecordLength>(bytes), bias, whole_bias);
  CheckCallCell(Take<qm::CallRecordLength>(bytes), bias, whole_bias);
  CheckTextBlock(Take<qm::TextRecordLength>(bytes));
  return 0;
}
