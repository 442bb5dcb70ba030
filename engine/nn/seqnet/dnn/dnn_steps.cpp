/*
 * Turns 32-bit fixed-point sums into the next layer's values: a bias is joined to a product, and
 * the sum then goes through a table logistic, a clipped ramp or a linear rescale. The functions
 * keep no state and do not check the bit counts they are given, so successive steps must agree on
 * them.
 */
#include "engine/nn/seqnet/dnn/dnn_steps.h"

#include <cmath>

#include "engine/nn/seqnet/rnn/fixpoint.h"

namespace seqnet::dnn {

namespace {
// The index runs at 256 steps per unit from -16, so acc = 0 lands on 4096; s_in must be at least
// 8. With s_in = 10, acc = 1024 (1.0) gives (1024 + 16384) >> 2 = 4352.
int table_index(std::int32_t acc, int s_in) {
  const std::int64_t i = (static_cast<std::int64_t>(acc) + (std::int64_t{1} << (s_in + 4))) >> (s_in - 8);
  return i >= fixp::k_table_entries ? fixp::k_table_entries : i <= 0 ? 0 : static_cast<int>(i);
}
float clip08(std::int32_t acc, int s_in) {
  const float x = static_cast<float>(static_cast<double>(acc) / std::ldexp(1.0, s_in));
  return x < 0.0f ? 0.0f : x > 8.0f ? 8.0f : x;
}
}  // namespace

std::int32_t shift32(std::int64_t v, int d) {
  if (d >= 0) return static_cast<std::int32_t>(static_cast<std::uint64_t>(v) << (d > 63 ? 63 : d));
  return static_cast<std::int32_t>(v >> (-d > 63 ? 63 : -d));
}

std::int32_t trunc_low32(double x) {
  if (std::isnan(x)) return 0;
  const double t = std::trunc(x);
  // The bounds lie just inside the 64-bit range, so the cast stays defined; past them the low bits
  // are those of INT64_MAX (-1) or INT64_MIN (0).
  const std::int64_t v = t >= 9.2e18 ? INT64_MAX : t <= -9.2e18 ? INT64_MIN : static_cast<std::int64_t>(t);
  return static_cast<std::int32_t>(v);
}

std::int16_t trunc_low16(double x) { return static_cast<std::int16_t>(trunc_low32(x)); }

float bias_factor(int product_bits, int bias_bits) { return std::ldexp(1.0f, bias_bits - product_bits); }

std::int32_t add_bias_fix16(std::int32_t acc, std::int32_t bias, float f) {
  const float v = static_cast<float>(bias) + static_cast<float>(acc) * f;
  return trunc_low32(v);
}

// Truncating before the bias matters for mixed signs: f = 0.5, bias 100 and input -7 give -3 + 100
// = 97 here, but trunc(96.5) = 96 in the 16-bit form.
std::int32_t add_bias_fix8(std::int16_t r, std::int32_t bias, float f) {
  const float p = f * static_cast<float>(r);
  return static_cast<std::int32_t>(static_cast<std::int64_t>(trunc_low32(p)) + bias);
}

std::int32_t add_bias_fix16(std::int32_t acc, std::int32_t bias, int product_bits, int bias_bits) {
  return add_bias_fix16(acc, bias, bias_factor(product_bits, bias_bits));
}

std::int32_t add_bias_fix8(std::int16_t r, std::int32_t bias, int product_bits, int bias_bits) {
  return add_bias_fix8(r, bias, bias_factor(product_bits, bias_bits));
}

std::int16_t sigmoid_fix16(std::int32_t acc, int s_in, int s_out) {
  const int i = table_index(acc, s_in);
  if (i >= fixp::k_table_entries) return static_cast<std::int16_t>(1 << s_out);
  if (i <= 0) return 0;
  return static_cast<std::int16_t>(fixp::sigmoid_q30_table()[i] >> (30 - s_out));
}

std::uint8_t sigmoid_fix8(std::int32_t acc, int s_in, int s_out) {
  const int i = table_index(acc, s_in);
  if (i >= fixp::k_table_entries) return static_cast<std::uint8_t>(1 << s_out);
  if (i <= 0) return 0;
  const std::int64_t t = fixp::sigmoid_q30_table()[i];
  return static_cast<std::uint8_t>((t + (std::int64_t{1} << (29 - s_out))) >> (30 - s_out));
}

std::int16_t clip_relu_fix16(std::int32_t acc, int s_in, int s_out) {
  return static_cast<std::int16_t>(trunc_low32(std::ldexp(1.0f, s_out) * clip08(acc, s_in)));
}

std::uint8_t clip_relu_fix8(std::int32_t acc, int s_in, int s_out) {
  return static_cast<std::uint8_t>(trunc_low32(std::ldexp(1.0f, s_out) * clip08(acc, s_in)));
}

std::int16_t requant_linear16(std::int32_t acc, int s_in, int s_out) {
  float t = static_cast<float>(static_cast<double>(acc) * std::ldexp(1.0, s_out - s_in));
  // The cast truncates, so half is added away from zero first: -1.5 becomes -2.0 and gives -2,
  // while 0 becomes -0.5 and still gives 0.
  t = t > 0.0f ? t + 0.5f : t - 0.5f;
  if (t > 32767.0f) t = 32767.0f;
  if (t < -32768.0f) t = -32768.0f;
  return static_cast<std::int16_t>(static_cast<int>(t));
}

}  // namespace seqnet::dnn
