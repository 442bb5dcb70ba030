#include "engine/trellis/decoder/gauss_kernel_simd.h"

namespace trellis {

void gauss_dist_sse2(const unsigned char* gauss, const trvd_frame_slot* const* frames, int n, int32_t* dist) {
  // PMULHRSW from SSE2: with the 32-bit product p = hi * 2^16 + lo (lo unsigned),
  // (p + 2^14) >> 15 = 2 hi + (((lo >> 14) + 1) >> 1); kept in 16 bits, so (-32768)^2 wraps to
  // -32768 exactly as PMULHRSW does.
  simd_gauss_dist(gauss, frames, n, dist, [](__m128i a, __m128i b) {
    const __m128i hi = _mm_mulhi_epi16(a, b);
    const __m128i lo = _mm_mullo_epi16(a, b);
    const __m128i round = _mm_srli_epi16(_mm_add_epi16(_mm_srli_epi16(lo, 14), _mm_set1_epi16(1)), 1);
    return _mm_add_epi16(_mm_slli_epi16(hi, 1), round);
  });
}

}  // namespace trellis
