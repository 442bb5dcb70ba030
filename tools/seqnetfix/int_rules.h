#pragma once
// The integer rules of the fixed-point forms, element by element, as the tests' references write
// them (independent of the decoders' code): rounding half away from zero, the aligned addition,
// the 16-bit requantisation, the logistic and tanh tables' lookups, the low-byte exponent of a
// record word and one row of an 8-bit product under each build's rule.
#include <cmath>
#include <cstdint>

namespace seqnetfix::int_rules {

inline long rnd(double y) { return static_cast<long>(std::trunc(y > 0 ? y + 0.5 : y - 0.5)); }
inline long clampl(long v, long lo, long hi) { return v < lo ? lo : v > hi ? hi : v; }
inline std::int32_t shift_add(int a, int b, std::int64_t P, std::int64_t Q) {
  return static_cast<std::int32_t>(std::trunc(static_cast<long double>(P) * std::ldexp(1.0L, a - b) + Q));
}
inline std::int16_t rq16(int a, int b, std::int64_t x) {
  const float y = static_cast<float>(static_cast<double>(x) / std::ldexp(1.0, a)) * std::ldexp(1.0f, b);
  return static_cast<std::int16_t>(clampl(rnd(y), -32768, 32767));
}
inline std::int16_t table_fn(bool is_tanh, int a, int b, std::int32_t x) {
  const long long i = (static_cast<long long>(x) + (1LL << (b + 4))) >> (b - 8);
  if (i >= 8192) return static_cast<std::int16_t>(1 << a);
  if (i <= 0) return static_cast<std::int16_t>(is_tanh ? -(1 << a) : 0);
  const double z = static_cast<double>(i) / 256.0 - 16.0;
  const std::int32_t entry = is_tanh ? static_cast<std::int32_t>(std::tanh(z) * 1073741824.0)
                                     : static_cast<std::int32_t>(static_cast<double>(static_cast<float>(
                                           1.0 / (1.0 + static_cast<double>(static_cast<float>(std::exp(-z))))))
                                                                 * 1073741824.0);
  return static_cast<std::int16_t>(entry >> (30 - a));
}
inline int ex(std::int32_t w) { return static_cast<std::int8_t>(w & 0xff); }
// One row of an 8-bit product under each build's rule (pair sums saturate; kernels_avx2's 32
// lanes saturate across 64-element steps too).
inline std::int32_t dot8(bool avx2, const std::int8_t* w, const std::uint8_t* x, int n) {
  auto pair = [&](int k) {
    return clampl(static_cast<long>(x[2 * k]) * w[2 * k] + static_cast<long>(x[2 * k + 1]) * w[2 * k + 1], -32768, 32767);
  };
  long total = 0;
  if (!avx2) {
    for (int k = 0; k < n / 2; ++k) total += pair(k);
    return static_cast<std::int32_t>(total);
  }
  long lanes[32] = {};
  int j = 0;
  for (; j + 64 <= n; j += 64)
    for (int l = 0; l < 32; ++l) lanes[l] = clampl(lanes[l] + pair(j / 2 + l), -32768, 32767);
  if (j < n)
    for (int l = 0; l < 16; ++l) lanes[16 + l] = clampl(lanes[16 + l] + pair(j / 2 + l), -32768, 32767);
  for (long v : lanes) total += v;
  return static_cast<std::int32_t>(total);
}

}  // namespace seqnetfix::int_rules
