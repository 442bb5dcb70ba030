// The Gaussian kernel of one build of the decoder core: compiled once per core library with
// TRELLIS_KERNEL_SSSE3, TRELLIS_KERNEL_SSE2 or neither (the plain C++ kernel of the tests).
#include "engine/trellis/decoder/gauss_kernel.h"

namespace trellis {

void gauss_dist(const unsigned char* gauss, const trvd_frame_slot* const* frames, int n, int32_t* dist) {
#if defined(TRELLIS_KERNEL_SSSE3)
  gauss_dist_ssse3(gauss, frames, n, dist);
#elif defined(TRELLIS_KERNEL_SSE2)
  gauss_dist_sse2(gauss, frames, n, dist);
#else
  gauss_dist_scalar(gauss, frames, n, dist);
#endif
}

}  // namespace trellis
