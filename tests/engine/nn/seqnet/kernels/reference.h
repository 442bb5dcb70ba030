#pragma once
// Tests only: the kernels of kernels.h written as plain loops from their rules, one element at a
// time, with both variants where the builds differ (avx2 true: kernels_avx2's 8-bit lanes and
// single-precision scalar steps; false: kernels_sse's).
#include <cstdint>

namespace seqnet::kref {

void matvec4x2_u8s8_sat16(int n, int M, const std::int8_t* W, const std::uint8_t* X, std::int16_t* out);
void matvec4_u8s8_s32(bool avx2, int n, int M, const std::int8_t* W, const std::uint8_t* X, std::int32_t* out);
void matvec4_s16_s32(int n, int M, const std::int16_t* W, const std::int16_t* X, std::int32_t* out);
void matvec4x2_s16_bias_rescale16(bool avx2, int n, int M, const std::int16_t* W, const std::int16_t* X,
                                  const std::int32_t* bias, int ea, int eb, int eo, std::int16_t* out);
void matvec4_f32(bool avx2, int n, int M, const float* W, const float* X, float* out);
void matvec1_f32(bool avx2, int n, int M, const float* W, const float* x, float* out);
void vec4_mul_f32(int n, const float* A, const float* B, int mode, float* out);
void vec4_add_f32(int n, float* A, const float* B, int mode);
void vec4_mul_add_f32(int n, const float* v, const float* P, float* Q);
void sigmoid_f32(bool avx2, int count, const float* in, float* out);
void tanh_f32(int count, const float* in, float* out);
void relu_f32(int count, const float* in, float* out);
void lstm_cell_update_f32(bool avx2, int count, const float* a, const float* b, const float* g, float* c);

}  // namespace seqnet::kref
