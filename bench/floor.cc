// The floor of any one-shot process: a statically linked program that only prints a line. The
// one-shot benchmark of qm170 is measured against it.
#include <unistd.h>

int main() {
  constexpr char kLine[] = "K10000 is via W1AW.\r\n";
  return write(STDOUT_FILENO, kLine, sizeof kLine - 1) < 0;
}
