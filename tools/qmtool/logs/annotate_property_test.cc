// For generated logs of every layout, removing the fields annotate added gives back the input,
// and the log is annotated alike however it is read.

#include <gtest/gtest.h>

#include "logs/adif_reader.h"
#include "logs/annotate.h"
#include "support/log_generator.h"
#include "support/test_logs.h"

namespace qm::tool {
namespace {

// The annotated log without the fields annotate adds: its APP_QM170_ fields, and a QSL_VIA the
// input record did not have, each with the blanks that follow it.
std::string WithoutAddedFields(const std::string& input, const std::string& annotated) {
  AdifReader inputs(test::SourceOf(input));
  AdifReader outputs(test::SourceOf(annotated));
  AdifRecord in;
  AdifRecord out;
  std::string restored;
  while (outputs.Next(out)) {
    EXPECT_TRUE(inputs.Next(in));
    bool had_via = in.Find("QSL_VIA") != nullptr;
    size_t copied = 0;
    for (const AdifField& field : out.Fields) {
      bool added =
          field.Name.starts_with("APP_QM170_") || (!had_via && IsFieldName(field.Name, "QSL_VIA"));
      if (!added) continue;
      restored.append(out.Bytes.substr(copied, field.Begin - copied));
      copied = field.End;
      while (copied < out.EndTag && IsLayoutBlank(out.Bytes[copied])) ++copied;
    }
    restored.append(out.Bytes.substr(copied));
  }
  EXPECT_FALSE(inputs.Next(in));
  return restored + std::string(outputs.Rest());
}

TEST(AnnotatePropertyTest, RemovingTheAddedFieldsGivesBackTheInput) {
  test::RouteDataInMemory data;
  RouteData route_data = data.Data();
  RouteBook book(route_data);
  const std::vector<std::string> calls = {"K1ABC", "OLD1AB",  "9M2TZ", "5R8ZZ", "C6AXX",
                                          "JY9ZZ", "W2XYZ/P", "T0PIR", "ZL9CB"};
  AnnotateCounts total;
  // Tags with a type indicator and without, values with a "<" and without, read whole the short
  // way and a byte at a time the long one.
  int crlf = 0, lower_case = 0, header = 0, field_per_line = 0, typed = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    StringSink log;
    GenerateLog(seed, 200, calls, log);
    crlf += log.text().find("\r\n") != std::string::npos;
    lower_case += log.text().find("<eor>") != std::string::npos;
    header += log.text().find("<EOH>") != std::string::npos;
    field_per_line += log.text().find(">599\n") != std::string::npos ||
                      log.text().find(">599\r\n") != std::string::npos;
    typed += log.text().find(":8:D>") != std::string::npos;
    for (AnnotateOptions options : {AnnotateOptions{}, AnnotateOptions{true, true}}) {
      AdifReader reader(test::SourceOf(log.text()));
      StringSink annotated;
      AnnotateCounts counts = AnnotateLog(reader, book, options, annotated);
      EXPECT_EQ(counts.Read, 200u);
      // Read a byte at a time, the tags are read the long way, and give the same log.
      AdifReader by_bytes(test::SourceOf(log.text(), 1));
      StringSink annotated_by_bytes;
      AnnotateLog(by_bytes, book, options, annotated_by_bytes);
      EXPECT_EQ(annotated_by_bytes.text(), annotated.text());
      if (options.Overwrite) continue;  // an overwritten QSL_VIA is no added field
      EXPECT_EQ(WithoutAddedFields(log.text(), annotated.text()), log.text());
      total.Filled += counts.Filled;
      total.FromBaseCall += counts.FromBaseCall;
      total.NotViaWarnings += counts.NotViaWarnings;
      total.AlreadySet += counts.AlreadySet;
    }
  }
  // The logs came in every layout and met every case that adds fields.
  EXPECT_GT(typed, 0);
  for (int logs : {crlf, lower_case, header, field_per_line}) {
    EXPECT_GT(logs, 0);
    EXPECT_LT(logs, 40);
  }
  EXPECT_GT(total.Filled, 0u);
  EXPECT_GT(total.FromBaseCall, 0u);
  EXPECT_GT(total.NotViaWarnings, 0u);
  EXPECT_GT(total.AlreadySet, 0u);
}

}  // namespace
}  // namespace qm::tool
