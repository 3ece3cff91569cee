#ifndef QM170_BASE_UTF8_H_
#define QM170_BASE_UTF8_H_

// UTF-8, both directions: the terminal's screen and keyboard, and the readers' output.

#include <string>

namespace qm {

// Appends the UTF-8 form of `code_point`.
void AppendUtf8(char32_t code_point, std::string& out);

// Decodes UTF-8 a byte at a time, as bytes arrive from a keyboard or lie in a text. A malformed
// sequence (a stray continuation byte, a lead byte that no character starts with, a sequence
// cut short, an overlong form, a surrogate, a code point past U+10FFFF) gives kMalformed once.
class Utf8Decoder {
 public:
  struct Step {
    enum Outcome { kIncomplete, kCharacter, kMalformed };
    Outcome Kind;
    char32_t CodePoint;  // for kCharacter
    // The byte cut the sequence before it short and was not used: take it again.
    bool TakeAgain;
  };

  Step Take(unsigned char byte);
  // The end of the text: a sequence still open is malformed.
  bool Malformed() const { return remaining_ > 0; }

 private:
  char32_t code_point_ = 0;
  char32_t minimum_ = 0;  // the smallest code point the sequence may form
  int remaining_ = 0;     // continuation bytes still to come
};

}  // namespace qm

#endif  // QM170_BASE_UTF8_H_
