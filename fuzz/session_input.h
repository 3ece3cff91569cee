#ifndef QM170_FUZZ_SESSION_INPUT_H_
#define QM170_FUZZ_SESSION_INPUT_H_

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "console/console.h"
#include "datafile/file_system.h"
#include "datafile/memory_file_system.h"
#include "main/session.h"
#include "support/every_kind_image.h"
#include "support/memory_devices.h"

namespace qm::fuzz {

// One whole run of the program as the session fuzzer sees it.
struct SessionInput {
  std::string arguments;
  std::string input;  // standard input
  bool data_file_present = true;
  std::vector<uint8_t> data_file;
  bool text_files_present = false;
  std::string text_file;  // the contents of every text file the data file names
};

// The highest byte the program can address lies below this offset.
inline constexpr size_t AddressableBytes = qm::AddressableEnd;

inline const std::vector<uint8_t>& BaseDataFile() {
  static const auto* bytes = new std::vector<uint8_t>(test::EveryKindImage().Bytes());
  return *bytes;
}

inline size_t Offset24(std::span<const uint8_t> payload) {
  size_t value = 0;
  for (size_t k = 0; k < 3; ++k) value = value * 256 + (k < payload.size() ? payload[k] : 0);
  return value;
}

// A session description is a row of sections: a tag byte, a length byte and that many payload
// bytes (fewer at the end). The data file starts as EveryKindImage.
//   'A' command line text          'I' standard input bytes      'T' text file contents
//   'P' patch: a 3-byte offset (most significant first, taken modulo AddressableBytes), then
//       the bytes to lay there     'C' cut: a 3-byte length at which the data file ends
//   'M' the data file is missing
// Texts of repeated sections are joined; patches and cuts apply in order; other tags are
// skipped. Short sections and lengths keep the format stable under mutation.
inline SessionInput ParseSessionInput(std::span<const uint8_t> description) {
  SessionInput session;
  session.data_file = BaseDataFile();
  size_t at = 0;
  while (at + 2 <= description.size()) {
    uint8_t tag = description[at];
    size_t length = std::min<size_t>(description[at + 1], description.size() - at - 2);
    std::span<const uint8_t> payload = description.subspan(at + 2, length);
    at += 2 + length;
    std::string text(payload.begin(), payload.end());
    switch (tag) {
      case 'A':
        session.arguments += text;
        break;
      case 'I':
        session.input += text;
        break;
      case 'T':
        session.text_files_present = true;
        session.text_file += text;
        break;
      case 'P':
        if (payload.size() > 3) {
          size_t offset = Offset24(payload) % AddressableBytes;
          std::span<const uint8_t> bytes = payload.subspan(3);
          if (session.data_file.size() < offset + bytes.size())
            session.data_file.resize(offset + bytes.size(), 0);
          std::copy(bytes.begin(), bytes.end(), session.data_file.begin() + offset);
        }
        break;
      case 'C':
        session.data_file.resize(std::min(session.data_file.size(), Offset24(payload)));
        break;
      case 'M':
        session.data_file_present = false;
        break;
    }
  }
  return session;
}

// Redirected output that gives up after `limit` bytes as if its reader had gone, so that a key
// with thousands of entries ends a run quickly and only a loop that prints nothing runs long.
class BoundedOutput : public RedirectedOutput {
 public:
  explicit BoundedOutput(size_t limit) : limit_(limit) {}
  void Write(std::string_view text) override {
    Check(text.size());
    RedirectedOutput::Write(text);
  }
  void LineEnd() override {
    Check(2);
    RedirectedOutput::LineEnd();
  }
  void Flush() override {}
  const std::string& text() const { return buffer_; }
  bool overflowed() const { return overflowed_; }

 private:
  void Check(size_t more) {
    if (buffer_.size() + more <= limit_) return;
    overflowed_ = true;
    throw FatalError(kDeviceIoError, FatalError::Kind::kOutputLost);
  }

  size_t limit_;
  bool overflowed_ = false;
};

// A run that opened its files far more often than any run of bounded input and output can.
struct SessionLoops : std::runtime_error {
  SessionLoops() : std::runtime_error("the program loops without end") {}
};

// The files in memory, with a bound on how often they are opened. The data file is opened once
// a query and a text file once a view, so a run of a few thousand input lines opens them a few
// thousand times: reaching the bound means queries that go on without input or output. A loop
// inside one query reads only blocks already read and opens nothing; the fuzzer's timeout
// (fuzz/run.sh) ends that one.
class BoundedFileSystem : public MemoryFileSystem {
 public:
  static constexpr long kMaxOpens = 10'000'000;

  std::unique_ptr<ReadableFile> Open(const std::string& path, MissingFile missing) override {
    if (++opens_ > kMaxOpens) throw SessionLoops();
    return MemoryFileSystem::Open(path, missing);
  }

 private:
  long opens_ = 0;
};

struct SessionOutcome {
  std::string output;
  int status;
  bool output_lost;
};

inline SessionOutcome RunSession(SessionInput session, size_t output_limit = 1 << 18) {
  BoundedFileSystem files;
  if (session.data_file_present) files.Add("QM170.OVL", std::move(session.data_file));
  if (session.text_files_present) {
    for (const std::string& name : test::EveryKindTextFiles()) files.Add(name, session.text_file);
  }
  BoundedOutput output(output_limit);
  MemoryInput input(session.input);
  Console console(output, input);
  int status = RunProgram(console, files, "", session.arguments);
  return {output.text(), status, output.overflowed()};
}

// What is wrong with how a run ended, or "" when it ended normally, with the fatal error report
// of one of the program's messages, or with the missing-or-corrupt line.
inline std::string CheckOutcome(const SessionOutcome& outcome) {
  if (outcome.status == 0 || (outcome.status == 1 && outcome.output_lost)) return "";
  if (outcome.status != 1) return "exit status " + std::to_string(outcome.status);
  if (outcome.output == "QM170.OVL missing or corrupt. Program terminated.\r\n") return "";
  for (const char* message :
       {kIllegalFunctionCall, kInputPastEnd, kFileNotFound, kPathNotFound, kBadFileName,
        kTooManyFiles, kPermissionDenied, kPathFileAccessError, kDeviceIoError}) {
    if (outcome.output.ends_with(std::string("\r\n") + message + "\r\n")) return "";
  }
  return "status 1 without a fatal error report";
}

}  // namespace qm::fuzz

#endif  // QM170_FUZZ_SESSION_INPUT_H_
