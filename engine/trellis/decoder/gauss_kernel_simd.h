#pragma once
// The vector body of the SSE2 and SSSE3 kernels; each includes it with its own rounding
// multiply (and its own compiler flags).
#include <emmintrin.h>

#include "engine/trellis/decoder/gauss_kernel.h"

namespace trellis {

template <class MulHrs>
inline void simd_gauss_dist(const unsigned char* gauss, const trvd_frame_slot* const* frames, int n, int32_t* dist,
                            MulHrs mulhrs) {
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
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
    dist[f] = _mm_cvtsi128_si32(acc);
  }
}

}  // namespace trellis
