// Times the ADIF reader alone over a log, as annotate and cards read it (by read(2), in the
// reader's own pieces) and doing nothing with the records: qm_read_log LOG. Prints the records,
// the fields and the time a field.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "logs/adif_reader.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qm_read_log LOG\n");
    return 2;
  }
  int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  qm::tool::AdifReader reader([fd](char* buffer, size_t size) {
    ssize_t read_now = read(fd, buffer, size);
    return read_now > 0 ? static_cast<size_t>(read_now) : 0;
  });
  qm::tool::AdifRecord record;
  size_t records = 0;
  size_t fields = 0;
  auto start = std::chrono::steady_clock::now();
  try {
    while (reader.Next(record)) {
      ++records;
      fields += record.Fields.size();
    }
  } catch (const qm::tool::AdifError& error) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.what());
    return 1;
  }
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%zu records, %zu fields in %.3f s: %.2f ns a field\n", records, fields, took.count(),
              fields == 0 ? 0.0 : took.count() * 1e9 / static_cast<double>(fields));
  close(fd);
  return 0;
}
