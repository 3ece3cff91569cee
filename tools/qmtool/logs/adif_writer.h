#ifndef QM170_TOOLS_QMTOOL_ADIF_WRITER_H_
#define QM170_TOOLS_QMTOOL_ADIF_WRITER_H_

// What writes a log: fields in the tagged form, and where the bytes go.

#include <string>
#include <string_view>

namespace qm::tool {

// Appends the tag "<NAME:LENGTH>", or "<NAME:LENGTH:TYPE>" with a type indicator.
void AppendTag(std::string& out, std::string_view name, size_t length, std::string_view type = {});

// Appends the field "<NAME:LENGTH>VALUE", its length counted in bytes as ADIF counts it.
void AppendField(std::string& out, std::string_view name, std::string_view value,
                 std::string_view type = {});

// Where a log's bytes go, in order.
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

#endif  // QM170_TOOLS_QMTOOL_ADIF_WRITER_H_
