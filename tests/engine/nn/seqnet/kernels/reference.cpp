/*
 * Computes expected kernel results in scalar loops that still follow the lane grouping, saturation
 * and rounding steps wherever these change the answer. Integer products go through pair or dot16
 * and float products through dotf, so an edit to one helper moves several kernels at once. The
 * four-frame products read W as M rows of n and X as four frames of n, and store row r of frame f
 * at f * M + r. Nothing is kept between calls, and the caller owns all buffers.
 */
#include "tests/engine/nn/seqnet/kernels/reference.h"

#include <cmath>
#include <cstdint>

namespace seqnet::kref {

namespace {
int sat16(long v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : static_cast<int>(v); }
// Two unsigned-by-signed products are added exactly and then clamped: inputs 255, 255 with weights
// 127, 127 give 64770, which becomes 32767.
long pair(const std::int8_t* w, const std::uint8_t* x, int k) {
  return sat16(static_cast<long>(x[2 * k]) * w[2 * k] + static_cast<long>(x[2 * k + 1]) * w[2 * k + 1]);
}
// Wrapping 32-bit addition.
std::int32_t wrap_add(std::int32_t a, std::int64_t b) {
  // Unsigned addition is defined modulo 2^32, whereas signed overflow would be undefined
  // behaviour.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(static_cast<std::int64_t>(b)));
}
// Reads two elements per step, so n must be even. The pair is summed in 64 bits because four
// factors of -32768 make 2^31, one more than 32 bits can hold; wrap_add then turns it into -2^31.
std::int32_t dot16(int n, const std::int16_t* w, const std::int16_t* x) {
  std::int32_t acc = 0;
  for (int k = 0; k < n; k += 2)
    acc = wrap_add(acc, static_cast<std::int64_t>(x[k]) * w[k] + static_cast<std::int64_t>(x[k + 1]) * w[k + 1]);
  return acc;
}
// Element j goes to running sum j % 4, so n must be a multiple of 4.
float dotf(bool avx2, int n, const float* w, const float* x) {
  float s[4] = {0, 0, 0, 0};
  for (int j = 0; j < n; j += 4)
    for (int l = 0; l < 4; ++l) {
      const float p = w[j + l] * x[j + l];
      s[l] = s[l] + p;
    }
  // The sums are joined in single precision here and in double below, which can differ: 2^24, 1,
  // 1, 0 gives 16777216 here, since each 1 is rounded away, but 16777218 below.
  if (avx2) {
    float t = s[0] + s[1];
    t = t + s[2];
    return t + s[3];
  }
  return static_cast<float>(((static_cast<double>(s[0]) + s[1]) + s[2]) + s[3]);
}
}  // namespace

void matvec4x2_u8s8_sat16(int n, int M, const std::int8_t* W, const std::uint8_t* X, std::int16_t* out) {
  for (int r = 0; r < M; ++r)
    for (int f = 0; f < 4; ++f) {
      const std::int8_t* w = W + static_cast<long>(r) * n;
      const std::uint8_t* x = X + static_cast<long>(f) * n;
      long s[8] = {};
      for (int j = 0; j < n / 16; ++j)
        for (int l = 0; l < 8; ++l) s[l] = sat16(s[l] + pair(w, x, 8 * j + l));
      out[f * M + r] = static_cast<std::int16_t>(
          sat16(sat16(sat16(s[0] + s[1]) + sat16(s[2] + s[3])) + sat16(sat16(s[4] + s[5]) + sat16(s[6] + s[7]))));
    }
}

void matvec4_u8s8_s32(bool avx2, int n, int M, const std::int8_t* W, const std::uint8_t* X, std::int32_t* out) {
  for (int r = 0; r < M; ++r)
    for (int f = 0; f < 4; ++f) {
      const std::int8_t* w = W + static_cast<long>(r) * n;
      const std::uint8_t* x = X + static_cast<long>(f) * n;
      long total = 0;
      if (!avx2) {
        // Pairs are clamped one by one, but their sum is not.
        for (int k = 0; k < n / 2; ++k) total += pair(w, x, k);
      } else {
        // Here the 32 lanes clamp as well. With n = 128 and all 64 pairs at 32767, each lane takes
        // two pairs and stays at 32767, so the total is 1048544 against 2097088 in the branch
        // above.
        long a[16] = {}, b[16] = {};
        int j = 0;
        for (; j + 64 <= n; j += 64)
          for (int l = 0; l < 16; ++l) {
            a[l] = sat16(a[l] + pair(w + j, x + j, l));
            b[l] = sat16(b[l] + pair(w + j + 32, x + j + 32, l));
          }
        // A remainder is taken as one block of 32 bytes added to b, so n must be a multiple of 32;
        // n = 96 is one full step and this one.
        if (j < n)
          for (int l = 0; l < 16; ++l) b[l] = sat16(b[l] + pair(w + j, x + j, l));
        for (int l = 0; l < 16; ++l) total += a[l] + b[l];
      }
      out[f * M + r] = static_cast<std::int32_t>(total);
    }
}

void matvec4_s16_s32(int n, int M, const std::int16_t* W, const std::int16_t* X, std::int32_t* out) {
  for (int r = 0; r < M; ++r)
    for (int f = 0; f < 4; ++f) out[f * M + r] = dot16(n, W + static_cast<long>(r) * n, X + static_cast<long>(f) * n);
}

// Scales the product by 2^(eb - ea), adds the bias, then scales by 2^(eo - eb). With ea, eb, eo =
// 10, 12, 8, a product of 100 and a bias of 30 give (400 + 30) / 16 = 26.875, stored as 26.
void matvec4x2_s16_bias_rescale16(bool avx2, int n, int M, const std::int16_t* W, const std::int16_t* X,
                                  const std::int32_t* bias, int ea, int eb, int eo, std::int16_t* out) {
  for (int r = 0; r < M; ++r)
    for (int f = 0; f < 4; ++f) {
      const std::int32_t acc = dot16(n, W + static_cast<long>(r) * n, X + static_cast<long>(f) * n);
      long double v;
      if (avx2) {
        const float s1 = std::ldexp(1.0f, eb - ea), s2 = std::ldexp(1.0f, eo - eb);
        // Single precision rounds accumulators beyond 2^24, which the double branch keeps exactly.
        const float a = static_cast<float>(acc), b = static_cast<float>(bias[r]);
        const float sum = a * s1 + b;
        v = sum * s2;
      } else {
        v = (static_cast<double>(acc) * std::ldexp(1.0, eb - ea) + bias[r]) * std::ldexp(1.0, eo - eb);
      }
      // The result wraps instead of saturating: 40000.7 becomes 40000 and is stored as -25536.
      // Taking the remainder first keeps the conversion to long in range.
      const long double t = std::fmod(std::trunc(v), 65536.0L);
      out[f * M + r] = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<long>(t) & 0xffff));
    }
}

void matvec4_f32(bool avx2, int n, int M, const float* W, const float* X, float* out) {
  for (int r = 0; r < M; ++r)
    for (int f = 0; f < 4; ++f) out[f * M + r] = dotf(avx2, n, W + static_cast<long>(r) * n, X + static_cast<long>(f) * n);
}

void matvec1_f32(bool avx2, int n, int M, const float* W, const float* x, float* out) {
  for (int r = 0; r < M; ++r) out[r] = dotf(avx2, n, W + static_cast<long>(r) * n, x);
}

// In mode 1, B is one vector of n values reused for all four frames; otherwise it holds 4 * n
// values.
void vec4_mul_f32(int n, const float* A, const float* B, int mode, float* out) {
  for (int i = 0; i < 4 * n; ++i) out[i] = A[i] * (mode == 1 ? B[i % n] : B[i]);
}

void vec4_add_f32(int n, float* A, const float* B, int mode) {
  for (int i = 0; i < 4 * n; ++i) A[i] = A[i] + (mode == 1 ? B[i % n] : B[i]);
}

void vec4_mul_add_f32(int n, const float* v, const float* P, float* Q) {
  for (int i = 0; i < 4 * n; ++i) {
    const float p = P[i] * v[i % n];
    Q[i] = Q[i] + p;
  }
}

void sigmoid_f32(bool avx2, int count, const float* in, float* out) {
  for (int i = 0; i < count; ++i) {
    const double e = std::exp(-static_cast<double>(in[i]));
    // The variants differ in whether the exponential is rounded to float before the division.
    out[i] = static_cast<float>(1.0 / (1.0 + (avx2 ? e : static_cast<double>(static_cast<float>(e)))));
  }
}

void tanh_f32(int count, const float* in, float* out) {
  for (int i = 0; i < count; ++i) out[i] = static_cast<float>(2.0 / (1.0 + std::exp(-2.0 * in[i])) - 1.0);
}

void relu_f32(int count, const float* in, float* out) {
  // NaN and negative zero pass through unchanged, while other negative values become positive
  // zero.
  for (int i = 0; i < count; ++i) out[i] = std::isnan(in[i]) || !std::signbit(in[i]) || in[i] == 0.0f ? in[i] : 0.0f;
}

void lstm_cell_update_f32(bool avx2, int count, const float* a, const float* b, const float* g, float* c) {
  for (int i = 0; i < count; ++i) {
    if (avx2) {
      // Each product is rounded to float before the sum. With a = c = 1 + 2^-12, b = -1 and g = 1
      // this gives 2^-11, while the double branch keeps the extra 2^-24.
      const float p = a[i] * c[i], q = b[i] * g[i];
      c[i] = p + q;
    } else {
      c[i] = static_cast<float>(static_cast<double>(a[i]) * c[i] + static_cast<double>(b[i]) * g[i]);
    }
  }
}

}  // namespace seqnet::kref
