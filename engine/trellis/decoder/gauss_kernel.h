#pragma once
// The Gaussian distance of the state scorer, eight 16-bit features per step. For a Gaussian
// record of the acoustic model (192 bytes at any alignment: 40 int16 means at byte 16, 40
// 16-bit scale factors at byte 96, multiplied as signed values) and each of n frames (1 to 5,
// 16-byte aligned slots):
//   y_d = ((x_d - mean_d) * scale_d + 16384) >> 15, difference and result wrapping in 16 bits,
//   dist = sum of y_d^2, wrapping in 32 bits.
// Three kernels compute the same bits: SSSE3 (PMULHRSW, PMADDWD), SSE2 (the rounding multiply
// emulated from PMULHW and PMULLW) and plain C++. `gauss_dist` is the one this build uses.
#include <cstdint>

#include "engine/trellis/trvd_types.h"

namespace trellis {

constexpr int kGaussMeanAt = 16;
constexpr int kGaussScaleAt = 96;

using GaussDistFn = void (*)(const unsigned char* gauss, const trvd_frame_slot* const* frames, int n,
                             int32_t* dist);

void gauss_dist_scalar(const unsigned char* gauss, const trvd_frame_slot* const* frames, int n, int32_t* dist);
void gauss_dist_sse2(const unsigned char* gauss, const trvd_frame_slot* const* frames, int n, int32_t* dist);
void gauss_dist_ssse3(const unsigned char* gauss, const trvd_frame_slot* const* frames, int n, int32_t* dist);

void gauss_dist(const unsigned char* gauss, const trvd_frame_slot* const* frames, int n, int32_t* dist);

}  // namespace trellis
