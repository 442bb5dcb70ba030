#include <emmintrin.h>

#include "engine/trellis/decoder/gauss_kernel.h"

namespace trellis {

namespace {

// PMULHRSW from SSE2: with the 32-bit product p = hi * 2^16 + lo (lo unsigned),
// (p + 2^14) >> 15 = 2 hi + (((lo >> 14) + 1) >> 1); kept in 16 bits, so (-32768)^2 wraps to
// -32768 exactly as PMULHRSW does.
inline __m128i mulhrs(__m128i a, __m128i b) {
  const __m128i hi = _mm_mulhi_epi16(a, b);
  const __m128i lo = _mm_mullo_epi16(a, b);
  const __m128i round = _mm_srli_epi16(_mm_add_epi16(_mm_srli_epi16(lo, 14), _mm_set1_epi16(1)), 1);
  return _mm_add_epi16(_mm_slli_epi16(hi, 1), round);
}

inline int32_t hsum(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(v);
}

}  // namespace

void gauss_dist_sse2(const unsigned char* gauss, const trvd_frame_slot* const* frames, int n, int32_t* dist) {
  __m128i mean[5], scale[5];
  for (int k = 0; k < 5; ++k) {
    mean[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gauss + kGaussMeanAt + 16 * k));
    scale[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gauss + kGaussScaleAt + 16 * k));
  }
  for (int f = 0; f < n; ++f) {
    const auto* x = reinterpret_cast<const __m128i*>(frames[f]->feat);
    __m128i acc = _mm_setzero_si128();
    for (int k = 0; k < 5; ++k) {
      const __m128i y = mulhrs(_mm_sub_epi16(_mm_load_si128(x + k), mean[k]), scale[k]);
      acc = _mm_add_epi32(acc, _mm_madd_epi16(y, y));
    }
    dist[f] = hsum(acc);
  }
}

}  // namespace trellis
