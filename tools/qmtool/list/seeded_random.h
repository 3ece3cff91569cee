#ifndef QM170_TOOLS_QMTOOL_SEEDED_RANDOM_H_
#define QM170_TOOLS_QMTOOL_SEEDED_RANDOM_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace qm::tool {

// A small generator (splitmix64) whose sequence is fixed by its seed alone, unlike the
// standard distributions, which differ between libraries: the generated lists and logs are the
// same on every machine.
class SeededRandom {
 public:
  explicit SeededRandom(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // A number from 0 to n - 1, of the type of n.
  template <typename Int>
  Int Below(Int n) {
    return static_cast<Int>(Next() % static_cast<uint64_t>(n));
  }
  bool Chance(int percent) { return Below(100) < percent; }
  template <typename T, size_t N>
  const T& Pick(const std::array<T, N>& items) {
    return items[Below(N)];
  }

 private:
  uint64_t state_;
};

}  // namespace qm::tool

#endif  // QM170_TOOLS_QMTOOL_SEEDED_RANDOM_H_
