#pragma once
// The element steps of the DNN forward pass's fixed-point forms. Values with s fractional bits
// are integers value * 2^s; a right shift of a signed integer is arithmetic; trunc rounds toward
// zero; an int16 or byte store keeps the low bits (no saturation) unless a step says otherwise.
#include <cstdint>

namespace seqnet::dnn {

// v shifted left by d (d >= 0) or right by -d, keeping the low 32 bits (any d).
std::int32_t shift32(std::int64_t v, int d);
// The low 32 / 16 bits of trunc(x) (NaN gives 0; values past the 64-bit range are held there).
std::int32_t trunc_low32(double x);
std::int16_t trunc_low16(double x);

// acc = trunc(bias + acc * 2^(bias_bits - product_bits)), single precision.
std::int32_t add_bias_fix16(std::int32_t acc, std::int32_t bias, int product_bits, int bias_bits);
// acc = trunc(2^(bias_bits - product_bits) * r) + bias (the product truncated first).
std::int32_t add_bias_fix8(std::int16_t r, std::int32_t bias, int product_bits, int bias_bits);
// The same with the layer's factor f = 2^(bias_bits - product_bits) worked out once.
float bias_factor(int product_bits, int bias_bits);
std::int32_t add_bias_fix16(std::int32_t acc, std::int32_t bias, float f);
std::int32_t add_bias_fix8(std::int16_t r, std::int32_t bias, float f);
// The table logistic: idx = (acc + 2^(s_in+4)) >> (s_in - 8); idx >= 8192 gives 2^s_out, idx <= 0
// gives 0, else table[idx] >> (30 - s_out) (16-bit, truncating) or rounded to nearest (8-bit).
std::int16_t sigmoid_fix16(std::int32_t acc, int s_in, int s_out);
std::uint8_t sigmoid_fix8(std::int32_t acc, int s_in, int s_out);
// x = acc / 2^s_in in single precision, clamped to [0, 8]; trunc(2^s_out * x).
std::int16_t clip_relu_fix16(std::int32_t acc, int s_in, int s_out);
std::uint8_t clip_relu_fix8(std::int32_t acc, int s_in, int s_out);
// t = acc * 2^(s_out - s_in) in single precision, rounded half away from zero, saturated to int16.
std::int16_t requant_linear16(std::int32_t acc, int s_in, int s_out);

}  // namespace seqnet::dnn
