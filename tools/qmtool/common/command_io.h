#ifndef QM170_TOOLS_QMTOOL_COMMON_COMMAND_IO_H_
#define QM170_TOOLS_QMTOOL_COMMON_COMMAND_IO_H_

#include <ctime>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "common/byte_sink.h"
#include "common/flushing_input.h"
#include "common/input_file.h"
#include "common/streamed_output.h"

namespace qm::tool {

// The one way a command opens the files it reads: regular files only, refused at once and
// never waited on whatever stands at the path (common/input_file.h). Throws ToolError.
class InputOpener {
 public:
  std::string DataFileBytes(const std::string& path) const { return ReadDataFileBytes(path); }
  ListText ListFile(const std::string& path) const { return ReadListFile(path); }
  void RequireFile(const std::string& path) const { RequireReadableFile(path); }
  // A log, read as a stream: a file, a pipe or FIFO, or "-" for standard input.
  std::unique_ptr<InputStream> LogStream(const std::string& name) const {
    return std::make_unique<InputStream>(name);
  }
};

// All that a command meets of the world outside its arguments: QSLMAP, standard input, output
// and error, the opener of its inputs, and the place where it names the file it wrote. The
// process has one (ProcessIo); tests run every command in-process on one in memory.
class CommandIo {
 public:
  explicit CommandIo(std::string qslmap) : qslmap_(std::move(qslmap)) {}
  virtual ~CommandIo() = default;
  CommandIo(const CommandIo&) = delete;
  CommandIo& operator=(const CommandIo&) = delete;

  // The data file a reader reads: `data_option` (--data) when given, otherwise where qm170
  // finds it, $QSLMAP glued to "QM170.OVL".
  std::string DataFilePath(const std::string& data_option) const;
  // The value of QSLMAP; empty when it is not set.
  const std::string& QslMap() const { return qslmap_; }

  virtual std::istream& In() = 0;
  virtual bool InIsTerminal() const = 0;
  // Standard output as text, and the same as bytes for output streamed as it is made; a
  // command writes to one of the two.
  virtual std::ostream& Out() = 0;
  virtual ByteSink& OutBytes() = 0;
  virtual std::ostream& Errors() = 0;

  const InputOpener& Inputs() const { return inputs_; }

  // The time now, for what a command dates by the day it runs; a test sets its own.
  virtual std::time_t Now() const { return std::time(nullptr); }

  // A command names here the file it wrote once it is in place, so that a failure of standard
  // output afterwards can say that the file itself was written.
  void Wrote(const std::string& path) { written_ = path; }
  const std::string& Written() const { return written_; }

 private:
  std::string qslmap_;
  InputOpener inputs_;
  std::string written_;
};

// The process's own: QSLMAP from the environment, std::cin, std::cout and std::cerr, and
// standard output's descriptor for streamed bytes.
class ProcessIo : public CommandIo {
 public:
  ProcessIo();

  std::istream& In() override;
  bool InIsTerminal() const override;
  std::ostream& Out() override;
  ByteSink& OutBytes() override { return out_bytes_; }
  std::ostream& Errors() override;

  // Writes out the streamed bytes; throws ToolError when standard output did not take them.
  void Finish();

 private:
  StreamedOutput out_bytes_;
  WaitFlushingInput in_buffer_;
  std::istream in_;
};

// Writes `bytes` to the file at `path`, whole or not at all (WriteFileAtomically), and names it
// to `io` as written.
void WriteOutput(CommandIo& io, const std::string& path, std::string_view bytes);

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_COMMON_COMMAND_IO_H_
