#ifndef QM170_TOOLS_QMTOOL_COMMON_BYTE_SINK_H_
#define QM170_TOOLS_QMTOOL_COMMON_BYTE_SINK_H_

#include <string>
#include <string_view>

namespace qm::tool {

// Where a command's output bytes go, in order.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// The bytes kept in memory: for tests and for texts that are small.
class StringSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override { text_.append(bytes); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_COMMON_BYTE_SINK_H_
