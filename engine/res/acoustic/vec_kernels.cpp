/*
 * Multiplies, clamps, sums and copies float vectors, once as plain loops in the scalar namespace
 * and once under the unscoped names that callers use. Where SSE2 is available, the unscoped
 * functions work on four floats at a time; otherwise they forward to the loops. No function keeps
 * state, and results go back through out, to, a or the return value.
 */
#include "engine/res/acoustic/vec_kernels.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sres::vec_kernels {

namespace scalar {

void ClampProduct(const float* x, const float* y, const float* hi, const float* lo, float* out) {
  for (int k = 0; k < k_width; ++k) {
    const float p = x[k] * y[k];
    // This comparison picks the bound when the product is NaN, as _mm_min_ps does with its second
    // operand, so both forms agree there. The upper bound goes first, so lo wins if the two bounds
    // cross.
    const float m = p < hi[k % 4] ? p : hi[k % 4];
    out[k] = m > lo[k % 4] ? m : lo[k % 4];
  }
}

void SqrtMinProduct(const float* x, const float* y, const float* c, const float* d, float* out) {
  for (int k = 0; k < k_width; ++k) {
    const float a = x[k] < c[k % 4] ? x[k] : c[k % 4];
    const float p = std::sqrt(a) * y[k];
    out[k] = p < d[k % 4] ? p : d[k % 4];
  }
}

float DotProduct40(const float* x, const float* y) {
  float lane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int j = 0; j < k_width / 4; ++j)
    for (int l = 0; l < 4; ++l) lane[l] += x[4 * j + l] * y[4 * j + l];
  // Float addition is not associative, so regrouping these four terms could change the last bits
  // of the result.
  return lane[1] + lane[0] + lane[2] + lane[3];
}

void CopyFloats(int n, const float* from, float* to) {
  for (int i = 0; i < n; ++i) to[i] = from[i];
}

void AddScaled(int n, float* a, const float* from, float alpha) {
  for (int i = 0; i < n; ++i) a[i] += alpha * from[i];
}

}  // namespace scalar

#if defined(__SSE2__)

void ClampProduct(const float* x, const float* y, const float* hi, const float* lo, float* out) {
  const __m128 h = _mm_loadu_ps(hi), l = _mm_loadu_ps(lo);
  // _mm_load_ps and _mm_store_ps need 16-byte aligned addresses and may fault on others; the
  // bounds were read with the unaligned load.
  for (int j = 0; j < k_width; j += 4)
    _mm_store_ps(out + j, _mm_max_ps(_mm_min_ps(_mm_mul_ps(_mm_load_ps(x + j), _mm_load_ps(y + j)), h), l));
}

void SqrtMinProduct(const float* x, const float* y, const float* c, const float* d, float* out) {
  const __m128 cv = _mm_loadu_ps(c), dv = _mm_loadu_ps(d);
  for (int j = 0; j < k_width; j += 4)
    _mm_store_ps(out + j, _mm_min_ps(_mm_mul_ps(_mm_sqrt_ps(_mm_min_ps(_mm_load_ps(x + j), cv)), _mm_load_ps(y + j)), dv));
}

float DotProduct40(const float* x, const float* y) {
  __m128 acc = _mm_setzero_ps();
  for (int j = 0; j < k_width; j += 4) acc = _mm_add_ps(acc, _mm_mul_ps(_mm_load_ps(x + j), _mm_load_ps(y + j)));
  alignas(16) float lane[4];
  _mm_store_ps(lane, acc);
  return lane[1] + lane[0] + lane[2] + lane[3];
}

void CopyFloats(int n, const float* from, float* to) {
  int i = 0;
  // Whole groups of four go first, then single floats: n = 10 copies 0 to 7 here and 8 and 9
  // below.
  for (; i + 4 <= n; i += 4) _mm_storeu_ps(to + i, _mm_loadu_ps(from + i));
  for (; i < n; ++i) to[i] = from[i];
}

void AddScaled(int n, float* a, const float* from, float alpha) {
  const __m128 s = _mm_set1_ps(alpha);
  int i = 0;
  for (; i + 4 <= n; i += 4) _mm_storeu_ps(a + i, _mm_add_ps(_mm_loadu_ps(a + i), _mm_mul_ps(s, _mm_loadu_ps(from + i))));
  for (; i < n; ++i) a[i] += alpha * from[i];
}

#else

void ClampProduct(const float* x, const float* y, const float* hi, const float* lo, float* out) {
  scalar::ClampProduct(x, y, hi, lo, out);
}
void SqrtMinProduct(const float* x, const float* y, const float* c, const float* d, float* out) {
  scalar::SqrtMinProduct(x, y, c, d, out);
}
float DotProduct40(const float* x, const float* y) { return scalar::DotProduct40(x, y); }
void CopyFloats(int n, const float* from, float* to) { scalar::CopyFloats(n, from, to); }
void AddScaled(int n, float* a, const float* from, float alpha) { scalar::AddScaled(n, a, from, alpha); }

#endif

}  // namespace sres::vec_kernels
