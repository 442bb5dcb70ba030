#pragma once
// The fixtures' seeded numbers and their storage: a small generator that gives the same numbers
// on every machine, quantisation to fixed point, and zeroed 16-byte aligned arrays kept for the
// fixture's life.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace seqnetfix {

// The next number of the generator, in [-1, 1).
inline float next_unit(unsigned* state) {
  *state = *state * 1664525u + 1013904223u;
  return static_cast<float>((*state >> 8) & 0xffffff) / 8388608.0f - 1.0f;
}

// round(v * 2^bits), held within [lo, hi].
template <class T>
T quantise(float v, int bits, long lo, long hi) {
  const double q = std::round(static_cast<double>(v) * std::ldexp(1.0, bits));
  return static_cast<T>(q < lo ? lo : q > hi ? hi : static_cast<long>(q));
}

class arena {
 public:
  explicit arena(unsigned seed) : rng(seed) {}
  template <class T>
  T* alloc(std::size_t n) {
    store_.emplace_back(new unsigned char[n * sizeof(T) + 32]());
    const auto addr = reinterpret_cast<std::uintptr_t>(store_.back().get());
    return reinterpret_cast<T*>((addr + 15) / 16 * 16);
  }
  float* random_floats(std::size_t n, float scale) {
    float* p = alloc<float>(n);
    for (std::size_t i = 0; i < n; ++i) p[i] = next_unit(&rng) * scale;
    return p;
  }
  unsigned rng;

 private:
  std::vector<std::unique_ptr<unsigned char[]>> store_;
};

}  // namespace seqnetfix
