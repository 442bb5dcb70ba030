#pragma once
// The softmax of rows (the attention's weights): e^(x - the row's largest) over their sum, in
// single precision, by a branch-free exponential so that a row's loop vectorises.
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace xfmr {

// e^x for x <= 0 (a softmax's terms after their maximum) in single precision: x = n ln 2 + r with
// |r| <= ln 2 / 2, e^r by Cephes' polynomial, 2^n put into the exponent; within 2 ulp of expf,
// 0 below -87 (where expf is subnormal).
inline float exp_nonpositive(float x) {
  x = std::max(x, -87.0f);
  const float t = x * 1.44269504088896341f - 0.5f;
  // round(x / ln 2), x <= 0; a NaN (a pass gone wrong) converts as 0 and stays NaN through r.
  const int n = static_cast<int>(t >= -127.0f ? t : 0.0f);
  const float fn = static_cast<float>(n);
  const float r = (x - fn * 0.693359375f) + fn * 2.12194440e-4f;
  float p = 1.9875691500e-4f;
  p = p * r + 1.3981999507e-3f;
  p = p * r + 8.3334519073e-3f;
  p = p * r + 4.1665795894e-2f;
  p = p * r + 1.6666665459e-1f;
  p = p * r + 5.0000001201e-1f;
  const float y = p * r * r + r + 1.0f;
  const std::uint32_t bits = static_cast<std::uint32_t>(n + 127) << 23;
  float scale;
  std::memcpy(&scale, &bits, 4);
  return y * scale;
}

// Rows [0, rows) of s (width n) replaced by their softmax. Compiled for AVX-512 and AVX2 beside
// the baseline and chosen by the processor when the program loads; every lane computes what the
// baseline computes (no contraction, the sums in order), so the three give the same values.
void softmax_rows(float* s, int rows, int n);

}  // namespace xfmr
