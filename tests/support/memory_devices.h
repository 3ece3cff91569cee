#ifndef QM170_TESTS_SUPPORT_MEMORY_DEVICES_H_
#define QM170_TESTS_SUPPORT_MEMORY_DEVICES_H_

// Console devices in memory, for running the program in-process in tests, fuzzing and
// benchmarks.

#include <string>

#include "console/stream_devices.h"

namespace qm {

// Redirected output kept in memory, byte for byte what a file would receive.
class MemoryOutput : public RedirectedOutput {
 public:
  void Flush() override;
  const std::string& text() const { return buffer_; }
};

// Input held in memory, read like a redirected stream.
class MemoryInput : public StreamInput {
 public:
  explicit MemoryInput(std::string bytes) : bytes_(std::move(bytes)) {}
  bool IsKeyboard() const override { return false; }

 protected:
  int NextByte() override;

 private:
  std::string bytes_;
  size_t position_ = 0;
};

}  // namespace qm

#endif  // QM170_TESTS_SUPPORT_MEMORY_DEVICES_H_
