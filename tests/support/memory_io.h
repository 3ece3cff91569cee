#ifndef QM170_TESTS_SUPPORT_MEMORY_IO_H_
#define QM170_TESTS_SUPPORT_MEMORY_IO_H_

#include <ctime>
#include <exception>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "common/command_io.h"
#include "common/exit_status.h"
#include "common/tool_error.h"

namespace qm::test {

// A CommandIo in memory, so that a test runs any qmtool command in-process: standard input is
// a text given up front, standard output (text and streamed bytes alike, in the order written)
// and standard error are kept as texts.
class MemoryIo : public tool::CommandIo {
 public:
  explicit MemoryIo(std::string qslmap = "", std::string in = "", bool in_is_terminal = true)
      : CommandIo(std::move(qslmap)), in_(std::move(in)), in_is_terminal_(in_is_terminal) {}

  std::istream& In() override { return in_; }
  bool InIsTerminal() const override { return in_is_terminal_; }
  std::ostream& Out() override { return out_; }
  tool::ByteSink& OutBytes() override { return out_bytes_; }
  std::ostream& Errors() override { return errors_; }
  std::time_t Now() const override { return now_ ? *now_ : CommandIo::Now(); }

  // From now on the time is `now`.
  void SetNow(std::time_t now) { now_ = now; }

  std::string out() const { return out_.str(); }
  std::string errors() const { return errors_.str(); }

 private:
  // Streamed bytes, kept with the text of standard output.
  class OutSink : public tool::ByteSink {
   public:
    explicit OutSink(std::ostream& out) : out_(out) {}
    void Write(std::string_view bytes) override {
      out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

   private:
    std::ostream& out_;
  };

  std::istringstream in_;
  bool in_is_terminal_;
  std::optional<std::time_t> now_;
  std::ostringstream out_;
  std::ostringstream errors_;
  OutSink out_bytes_{out_};
};

// Runs the command `run` on `arguments` as qmtool runs a command: a failure is reported on the
// io's standard error and takes its status under `policy`, the policy of the command's row.
template <typename Arguments>
int RunAsQmtool(int (*run)(const Arguments&, tool::CommandIo&), const Arguments& arguments,
                tool::ExitPolicy policy, MemoryIo& io) {
  try {
    return run(arguments, io);
  } catch (...) {
    return tool::ReportFailure(std::current_exception(), policy, io.Errors());
  }
}

}  // namespace qm::test

#endif  // QM170_TESTS_SUPPORT_MEMORY_IO_H_
