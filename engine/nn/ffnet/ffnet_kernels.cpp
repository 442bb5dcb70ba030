/*
 * Does the arithmetic of the network layers on four frames at a time, stored one after another. A
 * matrix product gives one sum per row and frame, a bias step brings integer sums to the scale of
 * the biases and adds them, and a sigmoid makes the activations for the next layer. The output
 * functions work on single values or one frame. Nothing here keeps state between calls.
 */
#include "engine/nn/ffnet/ffnet_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ffnet {

namespace {
constexpr int k_frames = 4;
}  // namespace

void dnn_matvec4_s16_plain(int n, int rows, const std::int16_t* w, const std::int16_t* x, std::int32_t* out) {
  for (int f = 0; f < k_frames; ++f) {
    const std::int16_t* xf = x + static_cast<std::ptrdiff_t>(f) * n;
    for (int r = 0; r < rows; ++r) {
      const std::int16_t* wr = w + static_cast<std::ptrdiff_t>(r) * n;
      // Summed unsigned so that an overflow wraps modulo 2^32 instead of being undefined.
      std::uint32_t sum = 0;
      for (int k = 0; k < n; ++k)
        sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(wr[k]) * static_cast<std::int32_t>(xf[k]));
      out[static_cast<std::ptrdiff_t>(f) * rows + r] = static_cast<std::int32_t>(sum);
    }
  }
}

void dnn_matvec4_u8s8_plain(int n, int rows, const std::int8_t* w, const std::uint8_t* x, std::int16_t* out) {
  for (int f = 0; f < k_frames; ++f) {
    const std::uint8_t* xf = x + static_cast<std::ptrdiff_t>(f) * n;
    for (int r = 0; r < rows; ++r) {
      const std::int8_t* wr = w + static_cast<std::ptrdiff_t>(r) * n;
      std::uint16_t sum = 0;
      // Columns are taken in pairs, so n must be even for the last one to count; the padding to 16
      // sees to that.
      for (int k = 0; k + 1 < n; k += 2) {
        int pair = xf[k] * wr[k] + xf[k + 1] * wr[k + 1];
        // Each pair saturates, while the running sum wraps. Two products of 255 * 127 make 64770,
        // which counts as 32767, so the order of the columns affects the result.
        if (pair > 32767) pair = 32767;
        if (pair < -32768) pair = -32768;
        sum = static_cast<std::uint16_t>(sum + static_cast<std::uint16_t>(pair));
      }
      out[static_cast<std::ptrdiff_t>(f) * rows + r] = static_cast<std::int16_t>(sum);
    }
  }
}

void dnn_matvec4_f32(int n, int rows, const float* w, const float* x, float* out) {
  for (int r = 0; r < rows; ++r) {
    const float* wr = w + static_cast<std::ptrdiff_t>(r) * n;
    for (int f = 0; f < k_frames; ++f) {
      const float* xf = x + static_cast<std::ptrdiff_t>(f) * n;
      float lane[4];
#if defined(__SSE2__)
      __m128 acc = _mm_setzero_ps();
      // The aligned loads need n to be a multiple of 4 and both arrays to start on a 16-byte
      // boundary.
      for (int k = 0; k < n; k += 4) acc = _mm_add_ps(acc, _mm_mul_ps(_mm_load_ps(wr + k), _mm_load_ps(xf + k)));
      _mm_storeu_ps(lane, acc);
#else
      lane[0] = lane[1] = lane[2] = lane[3] = 0.0f;
      // Keeps the same four partial sums as the vector branch, because float addition depends on
      // its order.
      for (int k = 0; k < n; k += 4)
        for (int l = 0; l < 4; ++l) lane[l] = lane[l] + wr[k + l] * xf[k + l];
#endif
      // The lanes are added in double and rounded to float once.
      const double sum = ((static_cast<double>(lane[0]) + lane[1]) + lane[2]) + lane[3];
      out[static_cast<std::ptrdiff_t>(f) * rows + r] = static_cast<float>(sum);
    }
  }
}

void dnn_bias_add_f32(int n, const float* bias, float* io) {
  for (int f = 0; f < k_frames; ++f)
    for (int r = 0; r < n; ++r) io[static_cast<std::ptrdiff_t>(f) * n + r] += bias[r];
}

void dnn_bias_shift_add(int n, std::int32_t* acc, int b, const std::int32_t* bias, int c) {
  // With b = 24 and c = 21 a sum of 5 becomes 40 before the bias is added. The build refuses
  // 16-bit layers whose difference lies outside 0 to 31.
  const int shift = b - c;
  for (int i = 0; i < k_frames * n; ++i) {
    const std::uint32_t v = shift > 0 ? static_cast<std::uint32_t>(acc[i]) << shift : static_cast<std::uint32_t>(acc[i]);
    acc[i] = static_cast<std::int32_t>(v + static_cast<std::uint32_t>(bias[i % n]));
  }
}

void dnn_bias_shift_add_s16(int n, const std::int16_t* sums, int b, const std::int32_t* bias, int c, std::int32_t* acc) {
  const int shift = b - c;
  for (int i = 0; i < k_frames * n; ++i) {
    // Widened with its sign before the shift: -3 shifted by 2 gives -12.
    const std::uint32_t s = static_cast<std::uint32_t>(static_cast<std::int32_t>(sums[i]));
    const std::uint32_t v = shift > 0 ? s << shift : s;
    acc[i] = static_cast<std::int32_t>(v + static_cast<std::uint32_t>(bias[i % n]));
  }
}

int dnn_sigmoid_index(std::int32_t v, int b) {
  // Adds 16.0 in the scale of b, then keeps 8 fractional bits, so the table covers -16 to 16 in
  // steps of 1/256. With b = 20, zero gives index 4096 and 1.0 (1048576) gives 4352.
  const std::int32_t moved =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + (static_cast<std::uint32_t>(1) << (b + 4)));
  return moved >> (b - 8);
}

void dnn_sigmoid_q11(int b, int n, const std::int32_t* in, std::int16_t* out) {
  for (int i = 0; i < k_frames * n; ++i) {
    const int idx = dnn_sigmoid_index(in[i], b);
    out[i] = idx >= k_sigmoid_entries ? std::int16_t{2048}
             : idx <= 0                ? std::int16_t{0}
                                       : static_cast<std::int16_t>(dnn_sigmoid_table[idx] >> 19);
  }
}

void dnn_sigmoid_q8(int b, int a, int n, const std::int32_t* in, std::uint8_t* out) {
  // With a = 7 the value for 1.0 is 128, and one half from the table is 2^29 >> 23 = 64.
  const auto one = static_cast<std::uint8_t>((1u << a) & 0xFFu);
  for (int i = 0; i < k_frames * n; ++i) {
    const int idx = dnn_sigmoid_index(in[i], b);
    out[i] = idx >= k_sigmoid_entries ? one
             : idx <= 0                ? std::uint8_t{0}
                                       : static_cast<std::uint8_t>(dnn_sigmoid_table[idx] >> (30 - a));
  }
}

void dnn_sigmoid_f32(int n, float* io) {
  for (int i = 0; i < k_frames * n; ++i) {
    // The exponential is rounded to float before the division, which can change the last bits of
    // the result.
    const float e = static_cast<float>(std::exp(-static_cast<double>(io[i])));
    io[i] = static_cast<float>(1.0 / (1.0 + static_cast<double>(e)));
  }
}

float dnn_output_sigmoid(float y) {
  // The same index as in the integer sigmoids, but limited while still a double, so a huge y is
  // never cast to int.
  const double t = std::trunc((static_cast<double>(y) + 16.0) * 256.0);
  if (!(t > 0.0)) return 0.0f;  // NaN too
  if (t >= k_sigmoid_entries) return 1.0f;
  return static_cast<float>(std::ldexp(static_cast<double>(dnn_sigmoid_table[static_cast<int>(t)]), -30));
}

double dnn_fast_exp(double d) {
  if (!(d > -700.0 && d < 700.0)) return std::exp(d);
  // Writes the upper half of a double directly. A rise of ln 2 in d adds about 1048576, one step
  // of the exponent field, and so doubles the result. It is an approximation: d = 0 gives about
  // 0.971.
  const auto high = static_cast<std::uint32_t>(1072632447 + static_cast<std::int64_t>(1512775.3951950662 * d));
  const std::uint64_t bits = static_cast<std::uint64_t>(high) << 32;
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

void dnn_output_softmax(int n, float* io) {
  if (n <= 0) return;
  float top = io[0];
  for (int k = 1; k < n; ++k) top = std::max(top, io[k]);
  double sum = 0.0;
  // Subtracting the largest value keeps every exponent at or below zero, so large finite inputs
  // cannot overflow. The same approximation serves the sum and the quotients, so the outputs still
  // add up to about 1.
  for (int k = 0; k < n; ++k) sum += dnn_fast_exp(static_cast<double>(io[k]) - static_cast<double>(top));
  const double inv = 1.0 / sum;
  for (int k = 0; k < n; ++k)
    io[k] = static_cast<float>(dnn_fast_exp(static_cast<double>(io[k]) - static_cast<double>(top)) * inv);
}

}  // namespace ffnet
