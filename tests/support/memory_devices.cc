/*
 * Reads input from a string; flushing leaves output in its buffer.
 */
#include "support/memory_devices.h"

namespace qm {

void MemoryOutput::Flush() {}

int MemoryInput::NextByte() {
  // The cast makes byte 0xFF 255, distinct from -1 at the end.
  return position_ < bytes_.size() ? static_cast<unsigned char>(bytes_[position_++]) : -1;
}

}  // namespace qm
