#pragma once
// The stateless steps of the forward pass over a block of four frames. Matrices are row-major
// (M rows of n columns); a block holds four frames of n values one after the other; results are
// four frames of M values. The SSSE3 forms give the same values as the plain ones bit for bit;
// they need n a multiple of 8 (16-bit) or 16 (8-bit) and 16-byte aligned data.
#include <cstdint>

namespace ffnet {

// The activation table: entry i is trunc(2^30 / (1 + e)), e = exp(-(i/256 - 16)) rounded to
// single precision and the quotient too (T[4096] = 2^29; the last entries 2^30 - 128). Written
// by the build (ffnet_table_gen).
constexpr int k_sigmoid_entries = 8192;
extern const std::int32_t dnn_sigmoid_table[k_sigmoid_entries];
// The tanh table on the same grid: trunc(2^30 * tanh(i/256 - 16)) (the recurrent decoders').
extern const std::int32_t dnn_tanh_table[k_sigmoid_entries];

// out[f*M + r] = sum over k < n of W[r][k] * X[f][k], in 32-bit arithmetic that wraps.
void dnn_matvec4_s16_plain(int n, int rows, const std::int16_t* w, const std::int16_t* x, std::int32_t* out);
void dnn_matvec4_s16_ssse3(int n, int rows, const std::int16_t* w, const std::int16_t* x, std::int32_t* out);

// The 8-bit product: unsigned activations times signed weights; each pair of neighbouring
// columns gives sat16(x[2k] w[2k] + x[2k+1] w[2k+1]) and the pair sums add up in 16-bit
// arithmetic that wraps.
void dnn_matvec4_u8s8_plain(int n, int rows, const std::int8_t* w, const std::uint8_t* x, std::int16_t* out);
void dnn_matvec4_u8s8_ssse3(int n, int rows, const std::int8_t* w, const std::uint8_t* x, std::int16_t* out);

// Float: per row and frame four single-precision lane sums over the columns 4m + l, added as
// ((l0 + l1) + l2) + l3 in double precision and rounded once. n a multiple of 4.
void dnn_matvec4_f32(int n, int rows, const float* w, const float* x, float* out);

// Adds n biases to each of four frames of n values.
void dnn_bias_add_f32(int n, const float* bias, float* io);

// Four frames of n accumulators with c fractional bits become b fractional bits and get their
// bias: acc = acc * 2^(b - c) + bias (0 <= b - c <= 31), wrapping.
void dnn_bias_shift_add(int n, std::int32_t* acc, int b, const std::int32_t* bias, int c);
// The same for the 16-bit sums of the 8-bit product.
void dnn_bias_shift_add_s16(int n, const std::int16_t* sums, int b, const std::int32_t* bias, int c, std::int32_t* acc);

// The table index of a pre-activation v with b fractional bits (8 <= b <= 26):
// (v + 2^(b+4)) >> (b - 8), arithmetic, wrapping.
int dnn_sigmoid_index(std::int32_t v, int b);
// The 16-bit sigmoid (11 fractional bits) of four frames of n pre-activations: 2048 at or above
// index 8192, 0 at or below index 0, else the table entry >> 19.
void dnn_sigmoid_q11(int b, int n, const std::int32_t* in, std::int16_t* out);
// The 8-bit sigmoid with a fractional bits (0 <= a <= 7): 2^a at or above index 8192, 0 at or
// below 0, else the table entry >> (30 - a).
void dnn_sigmoid_q8(int b, int a, int n, const std::int32_t* in, std::uint8_t* out);
// The float sigmoid of four frames of n values: 1 / (1 + e), e = exp(-y) rounded to single
// precision, the quotient formed in double precision and rounded to single.
void dnn_sigmoid_f32(int n, float* io);

// The sigmoid output of a network value y: i = trunc((y + 16) * 256); 1 at or above index 8192,
// 0 at or below 0 (and for NaN), else the table entry * 2^-30.
float dnn_output_sigmoid(float y);
// The fast exponential of the softmax output: the double whose high word is
// 1072632447 + trunc(1512775.3951950662 * d) and whose low word is 0, for -700 < d < 700; the
// library exponential otherwise.
double dnn_fast_exp(double d);
// The softmax of n values in place: e^(y - max) by dnn_fast_exp, each times 1 / sum.
void dnn_output_softmax(int n, float* io);

}  // namespace ffnet
