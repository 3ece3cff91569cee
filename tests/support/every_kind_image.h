#ifndef QM170_TESTS_EVERY_KIND_IMAGE_H_
#define QM170_TESTS_EVERY_KIND_IMAGE_H_

#include <string>
#include <vector>

#include "support/raw_image.h"

namespace qm::test {

// A small data file that reaches every part of a session: each route kind, continuation
// entries of another issue, references that run in a cycle, text files (HELP, KIP, DOR) and
// the rewrites; distinct keys Z00000, Z00001... fill the rest of the index in order. Used by
// the fault tests and as the base of the session fuzzer's inputs.
inline RawImage EveryKindImage() {
  auto ref = [](int n) { return EncodeBlockRef(n, 32); };
  RawImage image;
  image.dates[160] = "01 JAN 26";
  image.Entry("*A1=FIRST *B1");
  image.Entry("*A1:=SECOND");
  image.Entry("*B1=*C1");
  image.Entry("*C1=*A1 OTHER");
  image.Entry("*K5REF=*W6REF");
  image.Entry("*W6REF>" + ref(2));
  image.Entry("DOR?" + ref(261));
  image.Entry("HELP?" + ref(259));
  image.Entry("K1ABC<" + ref(256));
  image.Entry("K1ABC:=W3ABC/P");
  image.Entry("K1ABC:>" + ref(1), 160);
  image.Entry("K1ABC:@" + ref(257), 160);
  image.Entry("K2H=H");
  image.Entry("K3P=PIRATE");
  image.Entry("K4CB<" + ref(260));
  image.Entry("K5REF=*W6REF");
  image.Entry("K6NOT@" + ref(258));
  image.Entry("K7LOOP=*A1");
  image.Entry("KIP?" + ref(262));
  for (int n = 0; image.index.size() < static_cast<size_t>(IndexRecordCount); ++n) {
    std::string key = std::to_string(100000 + n);
    key[0] = 'Z';
    image.Entry(key + "=X");
  }
  image.blocks[1] = "QSL via  bureau   or direct";
  image.blocks[2] = "QSL via W8MGR *K5REF -o more";
  image.cells[256] = "W2XYZ";
  image.cells[257] = "W9BAD";
  image.cells[258] = "W7XX";
  image.cells[259] = "QMHELP.TXT";
  image.cells[260] = "ABCDEFGHICB)";
  image.cells[261] = "DOR.TXT";
  image.cells[262] = "KIP.TXT";
  return image;
}

// The text files that EveryKindImage names.
inline const std::vector<std::string>& EveryKindTextFiles() {
  static const std::vector<std::string> names = {"QMHELP.TXT", "DOR.TXT", "KIP.TXT"};
  return names;
}

}  // namespace qm::test

#endif  // QM170_TESTS_EVERY_KIND_IMAGE_H_
