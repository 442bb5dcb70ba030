// Compiled with -mssse3; called only by the build that requires SSSE3.
#include <tmmintrin.h>

#include "engine/trellis/decoder/gauss_kernel_simd.h"

namespace trellis {

void gauss_dist_ssse3(const unsigned char* gauss, const trvd_frame_slot* const* frames, int n, int32_t* dist) {
  simd_gauss_dist(gauss, frames, n, dist, [](__m128i a, __m128i b) { return _mm_mulhrs_epi16(a, b); });
}

}  // namespace trellis
