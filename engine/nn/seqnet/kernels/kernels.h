#pragma once
// The arithmetic kernels of the neural library: products of a weight matrix with a block of four
// frames in 8-bit, 16-bit and float arithmetic, element-wise steps on such blocks and the
// activations. One source (kernels.cpp) is compiled twice: `kernels_sse` (128-bit vectors, SSSE3
// and SSE4.1; scalar float steps in double precision) for libseqnet.so and `kernels_avx2` (the
// two widening integer products on 256-bit vectors; scalar float steps in single precision) for
// libseqnet_avx2.so. Each library links its own set and hands it to the decoders; there is no
// dispatch on the processor inside a build.
//
// Layouts: a 4-frame block of width n holds frame f at element f*n; a weight matrix of M rows
// holds row r at element r*n; an output block holds row r of frame f at f*M + r. 8-bit inputs are
// unsigned, 8-bit weights signed. The kernels check nothing: widths (8-bit products n % 32, the
// saturating one n % 16, 16-bit products n % 16 for the single-row one and n % 8 for the paired
// ones, float products and vectors n % 4), even M for the paired kernels (and for kernels_avx2's
// 16-bit product) and 16-byte alignment of every matrix, block and output of the vector kernels are
// the caller's; debug builds assert the alignment. Activations and the cell step take any n.
#include <cstdint>

namespace seqnet {

struct kernel_set {
  // Rows in pairs; eight saturating 16-bit lane sums per row and frame, reduced pairwise with
  // saturation.
  void (*matvec4x2_u8s8_sat16)(int n, int M, const std::int8_t* W, const std::uint8_t* X, std::int16_t* out);
  // Sums of saturated pair products (kernels_avx2: 32 saturating 16-bit lanes over 64-element steps).
  void (*matvec4_u8s8_s32)(int n, int M, const std::int8_t* W, const std::uint8_t* X, std::int32_t* out);
  // 32-bit sums that wrap (kernels_avx2: two rows per step, M even).
  void (*matvec4_s16_s32)(int n, int M, const std::int16_t* W, const std::int16_t* X, std::int32_t* out);
  void (*matvec4x2_s16_s32)(int n, int M, const std::int16_t* W, const std::int16_t* X, std::int32_t* out);
  // out = low 16 bits of trunc((acc * 2^(eb-ea) + bias[r]) * 2^(eo-eb)), unclamped.
  void (*matvec4x2_s16_bias_rescale16)(int n, int M, const std::int16_t* W, const std::int16_t* X,
                                       const std::int32_t* bias, std::int8_t ea, std::int8_t eb, std::int8_t eo,
                                       std::int16_t* out);
  // Four single-precision lane sums, joined ((s0 + s1) + s2) + s3.
  void (*matvec4_f32)(int n, int M, const float* W, const float* X, float* out);
  void (*matvec1_f32)(int n, int M, const float* W, const float* x, float* out);
  // mode 1: B is one vector of n for all four frames; any other mode: B is a block like A.
  void (*vec4_mul_f32)(int n, const float* A, const float* B, int mode, float* out);
  void (*vec4_add_f32)(int n, float* A, const float* B, int mode);
  // Q += P * v (the product rounded to single precision first).
  void (*vec4_mul_add_f32)(int n, const float* v, const float* P, float* Q);
  void (*sigmoid_f32)(int frames, int n, const float* in, float* out);
  void (*tanh_f32)(int frames, int n, const float* in, float* out);
  void (*relu_f32)(int frames, int n, const float* in, float* out);
  // c = a * c + b * g over frames * n values.
  void (*lstm_cell_update_f32)(int frames, int n, const float* a, const float* b, const float* g, float* c);
  bool avx2;
};

namespace kernels_sse {
const kernel_set& table();
}
namespace kernels_avx2 {
const kernel_set& table();
}

}  // namespace seqnet
