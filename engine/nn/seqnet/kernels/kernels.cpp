// The kernels of kernels.h, compiled once per library build: SEQNET_KERNELS_AVX2 chooses the
// 256-bit integer products and single-precision scalar float steps (namespace kernels_avx2),
// otherwise the 128-bit ones with double-precision scalar steps (namespace kernels_sse).
#include <immintrin.h>

#include <cassert>
#include <cmath>
#include <cstdint>

#include "engine/nn/seqnet/kernels/kernels.h"

#ifdef SEQNET_KERNELS_AVX2
#define SEQNET_KERNEL_NS kernels_avx2
constexpr bool k_avx2 = true;
#else
#define SEQNET_KERNEL_NS kernels_sse
constexpr bool k_avx2 = false;
#endif

namespace seqnet::SEQNET_KERNEL_NS {

namespace {

inline bool aligned16(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15u) == 0; }

// An aligned load may fault on an address that is not a multiple of 16, also in builds where the
// asserts are gone.
inline __m128i load(const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); }

// The four 32-bit lanes of each of a, b, c, d summed: {sum a, sum b, sum c, sum d}.
inline __m128i hsum4(__m128i a, __m128i b, __m128i c, __m128i d) {
  // Each horizontal add halves the lanes: the inner ones give {a0+a1, a2+a3, b0+b1, b2+b3} and the
  // same for c and d, the outer one joins the halves. The 32-bit adds wrap.
  return _mm_hadd_epi32(_mm_hadd_epi32(a, b), _mm_hadd_epi32(c, d));
}

// Spreads one row's four frame sums over the output block, M apart: with M = 64 and r = 5 they go
// to elements 5, 69, 133 and 197.
inline void store4_s32(__m128i v, std::int32_t* out, int M, int r) {
  out[r] = _mm_extract_epi32(v, 0);
  out[M + r] = _mm_extract_epi32(v, 1);
  out[2 * M + r] = _mm_extract_epi32(v, 2);
  out[3 * M + r] = _mm_extract_epi32(v, 3);
}

// The low 16 bits of the integer trunc(v) (v finite), without leaving the integer range.
inline std::int16_t low16_trunc(double v) {
  // fmod keeps the sign and brings the value below 65536 in size, so the int32 cast is defined for
  // a large v too. 70000.9 gives 70000, then 4464; -1.5 gives -1, whose low 16 bits read back as
  // -1.
  const double t = std::fmod(std::trunc(v), 65536.0);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int32_t>(t) & 0xffff));
}

// Both rows of a pair share the loads of X. An odd M would make the last step read a weight row
// past the matrix and write past the last frame's block.
void matvec4x2_u8s8_sat16(int n, int M, const std::int8_t* W, const std::uint8_t* X, std::int16_t* out) {
  assert(aligned16(W) && aligned16(X));
  for (int r = 0; r < M; r += 2) {
    const std::int8_t* w0 = W + static_cast<std::ptrdiff_t>(r) * n;
    const std::int8_t* w1 = w0 + n;
    __m128i s[8];
    for (__m128i& v : s) v = _mm_setzero_si128();
    for (int j = 0; j < n; j += 16) {
      const __m128i a = load(w0 + j), b = load(w1 + j);
      for (int f = 0; f < 4; ++f) {
        const __m128i x = load(X + static_cast<std::ptrdiff_t>(f) * n + j);
        // maddubs takes its unsigned operand first, so x and the weights cannot be swapped. A pair
        // product already saturates: 255 * 127 * 2 = 64770 is held at 32767. As the running add
        // saturates as well, the order of the steps is part of the result.
        s[f] = _mm_adds_epi16(s[f], _mm_maddubs_epi16(x, a));
        s[4 + f] = _mm_adds_epi16(s[4 + f], _mm_maddubs_epi16(x, b));
      }
    }
    // Pairwise with saturation: three rounds of saturating horizontal adds.
    const __m128i t01 = _mm_hadds_epi16(s[0], s[1]), t23 = _mm_hadds_epi16(s[2], s[3]);
    // After the first round each source keeps four lanes, after the second two, after the third
    // one, which is why s[0..3] end in the lower half of v and s[4..7] in the upper.
    const __m128i t45 = _mm_hadds_epi16(s[4], s[5]), t67 = _mm_hadds_epi16(s[6], s[7]);
    const __m128i u0 = _mm_hadds_epi16(t01, t23), u1 = _mm_hadds_epi16(t45, t67);
    const __m128i v = _mm_hadds_epi16(u0, u1);  // lanes: row r frames 0..3, row r+1 frames 0..3
    alignas(16) std::int16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
    for (int f = 0; f < 4; ++f) {
      out[f * M + r] = lanes[f];
      out[f * M + r + 1] = lanes[4 + f];
    }
  }
}

#ifdef SEQNET_KERNELS_AVX2
// Two sets of sixteen saturating lanes, a and b, take alternate 32-byte pieces of the row. Which
// piece feeds which set decides where a sum saturates, so merging the sets or changing the step
// can change results for large inputs.
void matvec4_u8s8_s32(int n, int M, const std::int8_t* W, const std::uint8_t* X, std::int32_t* out) {
  const __m256i ones = _mm256_set1_epi16(1);
  for (int r = 0; r < M; ++r) {
    const std::int8_t* w = W + static_cast<std::ptrdiff_t>(r) * n;
    __m256i a[4], b[4];
    for (int f = 0; f < 4; ++f) a[f] = b[f] = _mm256_setzero_si256();
    int j = 0;
    // With n = 96 this loop runs once, feeding bytes 0..31 to a and 32..63 to b, and leaves bytes
    // 64..95 for the block after it.
    for (; j + 64 <= n; j += 64) {
      const __m256i wa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + j));
      const __m256i wb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + j + 32));
      for (int f = 0; f < 4; ++f) {
        const std::uint8_t* x = X + static_cast<std::ptrdiff_t>(f) * n + j;
        a[f] = _mm256_adds_epi16(a[f], _mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x)), wa));
        b[f] = _mm256_adds_epi16(b[f],
                                 _mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + 32)), wb));
      }
    }
    if (j < n) {  // an odd multiple of 32: the last 32 elements feed B
      const __m256i wb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + j));
      for (int f = 0; f < 4; ++f) {
        const std::uint8_t* x = X + static_cast<std::ptrdiff_t>(f) * n + j;
        b[f] = _mm256_adds_epi16(b[f], _mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x)), wb));
      }
    }
    __m128i sums[4];
    for (int f = 0; f < 4; ++f) {
      // madd with ones adds neighbouring 16-bit lanes into 32-bit ones, so nothing saturates from
      // here on; the two 128-bit halves are then folded together for hsum4.
      const __m256i wide = _mm256_add_epi32(_mm256_madd_epi16(a[f], ones), _mm256_madd_epi16(b[f], ones));
      sums[f] = _mm_add_epi32(_mm256_castsi256_si128(wide), _mm256_extracti128_si256(wide, 1));
    }
    store4_s32(hsum4(sums[0], sums[1], sums[2], sums[3]), out, M, r);
  }
}

// The 32-bit sums wrap, and wrapping adds give the same total in any order, so the wider step
// yields the same integers as the 128-bit form. This one reads rows in pairs and sixteen elements
// at a time, hence an even M and n a multiple of 16.
void matvec4_s16_s32(int n, int M, const std::int16_t* W, const std::int16_t* X, std::int32_t* out) {
  for (int r = 0; r < M; r += 2) {
    const std::int16_t* w0 = W + static_cast<std::ptrdiff_t>(r) * n;
    const std::int16_t* w1 = w0 + n;
    __m256i s0[4], s1[4];
    for (int f = 0; f < 4; ++f) s0[f] = s1[f] = _mm256_setzero_si256();
    for (int j = 0; j < n; j += 16) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w0 + j));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w1 + j));
      for (int f = 0; f < 4; ++f) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(X + static_cast<std::ptrdiff_t>(f) * n + j));
        s0[f] = _mm256_add_epi32(s0[f], _mm256_madd_epi16(x, a));
        s1[f] = _mm256_add_epi32(s1[f], _mm256_madd_epi16(x, b));
      }
    }
    __m128i h0[4], h1[4];
    for (int f = 0; f < 4; ++f) {
      h0[f] = _mm_add_epi32(_mm256_castsi256_si128(s0[f]), _mm256_extracti128_si256(s0[f], 1));
      h1[f] = _mm_add_epi32(_mm256_castsi256_si128(s1[f]), _mm256_extracti128_si256(s1[f], 1));
    }
    store4_s32(hsum4(h0[0], h0[1], h0[2], h0[3]), out, M, r);
    store4_s32(hsum4(h1[0], h1[1], h1[2], h1[3]), out, M, r + 1);
  }
}
#else
// Here each saturated pair product is widened to 32 bits before it is added, so the running sum
// does not saturate at 16 bits. Two products of 32767 in the same lane add up to 65534, where the
// 256-bit form would hold them at 32767.
void matvec4_u8s8_s32(int n, int M, const std::int8_t* W, const std::uint8_t* X, std::int32_t* out) {
  assert(aligned16(W) && aligned16(X));
  const __m128i ones = _mm_set1_epi16(1);
  for (int r = 0; r < M; ++r) {
    const std::int8_t* w = W + static_cast<std::ptrdiff_t>(r) * n;
    __m128i s[4];
    for (__m128i& v : s) v = _mm_setzero_si128();
    for (int j = 0; j < n; j += 16) {
      const __m128i a = load(w + j);
      for (int f = 0; f < 4; ++f) {
        const __m128i p = _mm_maddubs_epi16(load(X + static_cast<std::ptrdiff_t>(f) * n + j), a);
        s[f] = _mm_add_epi32(s[f], _mm_madd_epi16(p, ones));
      }
    }
    store4_s32(hsum4(s[0], s[1], s[2], s[3]), out, M, r);
  }
}

// One row per step, so an odd M works here and n may be a multiple of 8; code that must run on
// both builds has to keep to the stricter rule of the 256-bit form.
void matvec4_s16_s32(int n, int M, const std::int16_t* W, const std::int16_t* X, std::int32_t* out) {
  assert(aligned16(W) && aligned16(X));
  for (int r = 0; r < M; ++r) {
    const std::int16_t* w = W + static_cast<std::ptrdiff_t>(r) * n;
    __m128i s[4];
    for (__m128i& v : s) v = _mm_setzero_si128();
    for (int j = 0; j < n; j += 8) {
      const __m128i a = load(w + j);
      for (int f = 0; f < 4; ++f) s[f] = _mm_add_epi32(s[f], _mm_madd_epi16(load(X + static_cast<std::ptrdiff_t>(f) * n + j), a));
    }
    store4_s32(hsum4(s[0], s[1], s[2], s[3]), out, M, r);
  }
}
#endif

// Rows r and r+1 of the 16-bit product: sums[0..3] row r frames 0..3, sums[4..7] row r+1.
inline void s16_pair(int n, const std::int16_t* W, const std::int16_t* X, int r, __m128i* row0, __m128i* row1) {
  // Row r + 1 is read as well, so the caller's loop must step by two over an even M.
  const std::int16_t* w0 = W + static_cast<std::ptrdiff_t>(r) * n;
  const std::int16_t* w1 = w0 + n;
  __m128i s[8];
  for (__m128i& v : s) v = _mm_setzero_si128();
  for (int j = 0; j < n; j += 8) {
    const __m128i a = load(w0 + j), b = load(w1 + j);
    for (int f = 0; f < 4; ++f) {
      const __m128i x = load(X + static_cast<std::ptrdiff_t>(f) * n + j);
      s[f] = _mm_add_epi32(s[f], _mm_madd_epi16(x, a));
      s[4 + f] = _mm_add_epi32(s[4 + f], _mm_madd_epi16(x, b));
    }
  }
  *row0 = hsum4(s[0], s[1], s[2], s[3]);
  *row1 = hsum4(s[4], s[5], s[6], s[7]);
}

void matvec4x2_s16_s32(int n, int M, const std::int16_t* W, const std::int16_t* X, std::int32_t* out) {
  assert(aligned16(W) && aligned16(X));
  for (int r = 0; r < M; r += 2) {
    __m128i a, b;
    s16_pair(n, W, X, r, &a, &b);
    store4_s32(a, out, M, r);
    store4_s32(b, out, M, r + 1);
  }
}

void matvec4x2_s16_bias_rescale16(int n, int M, const std::int16_t* W, const std::int16_t* X, const std::int32_t* bias,
                                  std::int8_t ea, std::int8_t eb, std::int8_t eo, std::int16_t* out) {
  assert(aligned16(W) && aligned16(X));
  // s1 brings the sum from ea to eb fractional bits, where the bias lives, and s2 brings the total
  // to eo. With ea = 10, eb = 8, eo = 4, a sum of 4096 (4.0) becomes 1024, plus bias 256 (1.0) is
  // 1280, and 1280 / 16 = 80, which is 5.0 at 4 bits.
  const double s1 = std::ldexp(1.0, eb - ea), s2 = std::ldexp(1.0, eo - eb);
  for (int r = 0; r < M; r += 2) {
    __m128i rows[2];
    s16_pair(n, W, X, r, &rows[0], &rows[1]);
    for (int k = 0; k < 2; ++k) {
      alignas(16) std::int32_t acc[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(acc), rows[k]);
      for (int f = 0; f < 4; ++f) {
        double v;
        if constexpr (k_avx2) {
          // Single precision holds 24 significant bits, so a larger sum is rounded before the bias
          // joins it: 16777217 becomes 16777216. The double branch holds any 32-bit sum exactly,
          // and the two builds can therefore differ in the last bit.
          const float fs1 = static_cast<float>(s1), fs2 = static_cast<float>(s2);
          const float sum = static_cast<float>(acc[f]) * fs1 + static_cast<float>(bias[r + k]);
          v = static_cast<double>(sum * fs2);
        } else {
          v = (static_cast<double>(acc[f]) * s1 + static_cast<double>(bias[r + k])) * s2;
        }
        // The result wraps rather than saturates: 40000 is stored as -25536, so the exponents have
        // to leave enough headroom.
        out[f * M + r + k] = low16_trunc(v);
      }
    }
  }
}

// The four lane sums of one row against one frame.
inline __m128 f32_lanes(int n, const float* w, const float* x) {
  // Lane k adds elements k, k + 4, k + 8 and so on. Float adds round, so this order fixes the
  // exact result; matvec4_f32 adds in the same order.
  __m128 s = _mm_setzero_ps();
  for (int j = 0; j < n; j += 4) s = _mm_add_ps(s, _mm_mul_ps(_mm_load_ps(w + j), _mm_load_ps(x + j)));
  return s;
}

inline float join_lanes(__m128 s) {
  alignas(16) float l[4];
  _mm_store_ps(l, s);
  // Here each of the three adds rounds to single precision; the other build adds in double and
  // rounds once at the end.
  if constexpr (k_avx2) return ((l[0] + l[1]) + l[2]) + l[3];
  return static_cast<float>(((static_cast<double>(l[0]) + l[1]) + l[2]) + l[3]);
}

void matvec4_f32(int n, int M, const float* W, const float* X, float* out) {
  assert(aligned16(W) && aligned16(X));
  for (int r = 0; r < M; ++r) {
    const float* w = W + static_cast<std::ptrdiff_t>(r) * n;
    __m128 s[4];
    for (__m128& v : s) v = _mm_setzero_ps();
    // The frame loop is inside so that one load of the weights serves four frames; each frame
    // still has its own four lanes.
    for (int j = 0; j < n; j += 4) {
      const __m128 a = _mm_load_ps(w + j);
      for (int f = 0; f < 4; ++f) s[f] = _mm_add_ps(s[f], _mm_mul_ps(a, _mm_load_ps(X + static_cast<std::ptrdiff_t>(f) * n + j)));
    }
    for (int f = 0; f < 4; ++f) out[f * M + r] = join_lanes(s[f]);
  }
}

void matvec1_f32(int n, int M, const float* W, const float* x, float* out) {
  assert(aligned16(W) && aligned16(x));
  for (int r = 0; r < M; ++r) out[r] = join_lanes(f32_lanes(n, W + static_cast<std::ptrdiff_t>(r) * n, x));
}

// out may be A itself, because each group of four is loaded before it is stored. In mode 1 out
// must not be B: frame 0 would overwrite the vector the other three frames still need.
void vec4_mul_f32(int n, const float* A, const float* B, int mode, float* out) {
  assert(aligned16(A) && aligned16(B) && aligned16(out));
  for (int f = 0; f < 4; ++f) {
    const float* b = mode == 1 ? B : B + f * n;
    for (int k = 0; k < n; k += 4)
      _mm_store_ps(out + f * n + k, _mm_mul_ps(_mm_load_ps(A + f * n + k), _mm_load_ps(b + k)));
  }
}

// Adds into A in place. In mode 1 the same n values are added to each of the four frames, as for a
// bias.
void vec4_add_f32(int n, float* A, const float* B, int mode) {
  assert(aligned16(A) && aligned16(B));
  for (int f = 0; f < 4; ++f) {
    const float* b = mode == 1 ? B : B + f * n;
    for (int k = 0; k < n; k += 4)
      _mm_store_ps(A + f * n + k, _mm_add_ps(_mm_load_ps(A + f * n + k), _mm_load_ps(b + k)));
  }
}

// v has n values and is used again for each frame, while P and Q are blocks of 4 * n.
void vec4_mul_add_f32(int n, const float* v, const float* P, float* Q) {
  assert(aligned16(v) && aligned16(P) && aligned16(Q));
  for (int f = 0; f < 4; ++f)
    for (int k = 0; k < n; k += 4)
      _mm_store_ps(Q + f * n + k,
                   _mm_add_ps(_mm_load_ps(Q + f * n + k), _mm_mul_ps(_mm_load_ps(P + f * n + k), _mm_load_ps(v + k))));
}

void sigmoid_f32(int frames, int n, const float* in, float* out) {
  const long count = static_cast<long>(frames) * n;
  for (long i = 0; i < count; ++i) {
    // The exponential is taken in double in both builds, but the other branch narrows it to float
    // before adding 1. For inputs below about -88.7 it then becomes infinity and the result is
    // exactly 0, where the double branch can still give a tiny positive value.
    const double e = std::exp(-static_cast<double>(in[i]));
    if constexpr (k_avx2) out[i] = static_cast<float>(1.0 / (1.0 + e));
    else out[i] = static_cast<float>(1.0 / (1.0 + static_cast<double>(static_cast<float>(e))));
  }
}

void tanh_f32(int frames, int n, const float* in, float* out) {
  const long count = static_cast<long>(frames) * n;
  // Uses tanh(x) = 2 / (1 + e^(-2x)) - 1, so 0 gives 2 / 2 - 1 = 0. For a large negative input the
  // exponential grows to infinity and the result settles at -1 without a special case.
  for (long i = 0; i < count; ++i) out[i] = static_cast<float>(2.0 / (1.0 + std::exp(-2.0 * static_cast<double>(in[i]))) - 1.0);
}

void relu_f32(int frames, int n, const float* in, float* out) {
  const long count = static_cast<long>(frames) * n;
  for (long i = 0; i < count; ++i) {
    const float x = in[i];
    // NaN fails the comparison, so it is tested separately to pass through instead of turning into
    // 0.
    out[i] = (x >= 0.0f || std::isnan(x)) ? x : 0.0f;
  }
}

// c is both the old cell and the result, so a call advances the cell by one step and must not be
// repeated. With a = 0.5, c = 2, b = 0.25 and g = 4 the new value is 1 + 1 = 2.
void lstm_cell_update_f32(int frames, int n, const float* a, const float* b, const float* g, float* c) {
  const long count = static_cast<long>(frames) * n;
  for (long i = 0; i < count; ++i) {
    if constexpr (k_avx2) c[i] = a[i] * c[i] + b[i] * g[i];
    else c[i] = static_cast<float>(static_cast<double>(a[i]) * c[i] + static_cast<double>(b[i]) * g[i]);
  }
}

}  // namespace

const kernel_set& table() {
  // The entries are matched to the fields of kernel_set by position. Several share a signature,
  // such as the three activations, so a swapped pair would still compile.
  static const kernel_set set{matvec4x2_u8s8_sat16, matvec4_u8s8_s32, matvec4_s16_s32, matvec4x2_s16_s32,
                              matvec4x2_s16_bias_rescale16, matvec4_f32, matvec1_f32, vec4_mul_f32, vec4_add_f32,
                              vec4_mul_add_f32, sigmoid_f32, tanh_f32, relu_f32, lstm_cell_update_f32, k_avx2};
  return set;
}

}  // namespace seqnet::SEQNET_KERNEL_NS
