/*
 * Works one dimension at a time in plain integers, with casts that reproduce the 16-bit and 32-bit
 * wrapping of the vector kernels.
 */
#include "engine/trellis/decoder/gauss_kernel.h"

namespace trellis {

void gauss_dist_scalar(const unsigned char* gauss, const trvd_frame_slot* const* frames, int n, int32_t* dist) {
  int16_t mean[trvd::FEATURE_DIMS];
  int16_t scale[trvd::FEATURE_DIMS];
  std::memcpy(mean, gauss + kGaussMeanAt, sizeof mean);
  std::memcpy(scale, gauss + kGaussScaleAt, sizeof scale);
  for (int f = 0; f < n; ++f) {
    const int16_t* x = frames[f]->feat;
    uint32_t sum = 0;
    for (int d = 0; d < trvd::FEATURE_DIMS; ++d) {
      const int16_t diff = static_cast<int16_t>(x[d] - mean[d]);
      const int32_t prod = int32_t{diff} * int32_t{scale[d]};
      const int16_t y = static_cast<int16_t>((prod + 16384) >> 15);
      // Summing unsigned keeps the 32-bit wrap well defined; 40 squares of up to 2^30 can exceed
      // int32_t.
      sum += static_cast<uint32_t>(int32_t{y} * int32_t{y});
    }
    dist[f] = static_cast<int32_t>(sum);
  }
}

}  // namespace trellis
