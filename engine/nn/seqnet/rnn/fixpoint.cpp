/*
 * Does the integer arithmetic of the fixed-point networks: quantising, aligning, multiplying,
 * narrowing and table lookup. The functions keep no state, and callers pass the exponents.
 * requant8 and offset_correct belong together: the first shifts a row into unsigned bytes, the
 * second takes that shift out of the products made with them.
 */
#include "engine/nn/seqnet/rnn/fixpoint.h"

#include <cmath>
#include <limits>

#include "engine/nn/ffnet/ffnet_kernels.h"

namespace seqnet::fixp {

static_assert(k_table_entries == ffnet::k_sigmoid_entries, "one logistic table serves both network codes");

const std::int32_t* sigmoid_q30_table() { return ffnet::dnn_sigmoid_table; }
const std::int32_t* tanh_q30_table() { return ffnet::dnn_tanh_table; }

namespace {
// The bounds are tested before the cast because converting a value outside the int32 range is
// undefined.
std::int32_t hold32(long double v) {
  if (v >= 2147483647.0L) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0L) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}
long double round_away(long double y) { return std::trunc(y > 0 ? y + 0.5L : y - 0.5L); }

// x stands for z = x / 2^b and the index is (z + 16) * 256: z = 0 gives 4096, z = 1 gives 4352.
// The sum is made in 64 bits because 2^(b+4) alone passes 32 bits for a larger b.
int table_index(int b, std::int32_t x) {
  const std::int64_t i = (static_cast<std::int64_t>(x) + (std::int64_t{1} << (b + 4))) >> (b - 8);
  return i >= k_table_entries ? k_table_entries : i <= 0 ? 0 : static_cast<int>(i);
}
}  // namespace

std::int16_t quantise_input(float y) {
  const double v = std::trunc(y > 0 ? static_cast<double>(y) * 1024.0 + 0.5 : static_cast<double>(y) * 1024.0 - 0.5);
  // fmod brings the value into int32 range for the cast and keeps its low 16 bits: y = 40 gives
  // 40960, stored as -24576.
  const double low = std::fmod(v, 65536.0);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int32_t>(low) & 0xffff));
}

void align_add(int a, int b, const std::int32_t* P, const std::int32_t* Q, bool q_is_matrix, int rows, int cols,
               std::int32_t* out) {
  const int d = a - b;
  if (d >= -62 && d <= 62) {
    // In exact integers: P 2^d + Q, or for d < 0 (P + Q 2^-d) / 2^-d truncated toward zero, the
    // same as the extended-precision sum below (exact at these sizes) at a fraction of its cost.
    auto hold = [](__int128 v) {
      return v >= std::numeric_limits<std::int32_t>::max()   ? std::numeric_limits<std::int32_t>::max()
             : v <= std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::min()
                                                              : static_cast<std::int32_t>(v);
    };
    const int s = d >= 0 ? d : -d;
    const __int128 unit = static_cast<__int128>(1) << s;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        const int i = r * cols + c;
        const __int128 q = Q[q_is_matrix ? i : c];
        if (d >= 0) {
          out[i] = hold(P[i] * unit + q);
        } else {
          // With d = -2, P = 7 and Q = -3, n is 7 - 12 = -5 and the result -1. Shifting -5 itself
          // would round down to -2, so the magnitude is shifted.
          const __int128 n = P[i] + q * unit;
          out[i] = hold(n >= 0 ? n >> s : -((-n) >> s));
        }
      }
    return;
  }
  const long double s = std::ldexp(1.0L, a - b);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const int i = r * cols + c;
      out[i] = hold32(std::trunc(static_cast<long double>(P[i]) * s + Q[q_is_matrix ? i : c]));
    }
}

std::int16_t requant16(int a, int b, std::int32_t x) {
  // The quotient is rounded to float before scaling, so the array form must round at the same
  // point to give equal results. x = 49152 with a = 15 and b = 10 is 1.5 and gives 1536.
  const float y = static_cast<float>(static_cast<long double>(x) / std::ldexp(1.0L, a)) * std::ldexp(1.0f, b);
  const long double v = round_away(y);
  return static_cast<std::int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : static_cast<int>(v));
}

void requant16(int a, int b, const std::int32_t* x, int count, std::int16_t* out) {
  // The scalar rule with its two powers of two made once.
  const long double da = std::ldexp(1.0L, a);
  const float fb = std::ldexp(1.0f, b);
  for (int i = 0; i < count; ++i) {
    const long double v = round_away(static_cast<float>(static_cast<long double>(x[i]) / da) * fb);
    out[i] = static_cast<std::int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : static_cast<int>(v));
  }
}

std::int8_t requant8(int a, int b, const std::int32_t* x, int count, std::uint8_t* out) {
  int v[2048];
  int low = 0;
  const long double da = std::ldexp(1.0L, a);
  const float fb = std::ldexp(1.0f, b);
  for (int i = 0; i < count && i < 2048; ++i) {
    const float y = static_cast<float>(static_cast<long double>(x[i]) / da) * fb;
    const long double r = round_away(y);
    v[i] = r > 127 ? 127 : r < -128 ? -128 : static_cast<int>(r);
    if (v[i] < low) low = v[i];
  }
  // low is known only after the whole row, hence a second pass. Values -3, 0, 10 become bytes 0,
  // 3, 13 with offset -3; as low lies in -128 .. 0, the largest byte is 255.
  for (int i = 0; i < count && i < 2048; ++i) out[i] = static_cast<std::uint8_t>(v[i] - low);
  return static_cast<std::int8_t>(low);
}

void mul16(const std::int16_t* a, const std::int16_t* b, bool b_is_matrix, int rows, int cols, std::int32_t* out) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const int i = r * cols + c;
      out[i] = static_cast<std::int32_t>(a[i]) * b[b_is_matrix ? i : c];
    }
}

// Bytes v - f give a sum that is short by f times the row sum. Weights 2 and 5 with values -3 and
// 1 (f = -3) accumulate 20 from bytes 0 and 4; adding -3 * 7 gives -1, the true product.
void offset_correct(std::int32_t* acc, int M, const std::int32_t* rowsums, int offset) {
  if (offset == 0) return;
  for (int r = 0; r < M; ++r)
    acc[r] = static_cast<std::int32_t>(static_cast<std::uint32_t>(acc[r]) +
                                       static_cast<std::uint32_t>(offset * rowsums[3 * r + 2]));
}

// With a = 14 and x = 0 the index is 4096 and 2^29 >> 16 gives 8192, which is 0.5. The upper
// result 2^a fits 16 bits only for a up to 14.
std::int16_t sigmoid16(int a, int b, std::int32_t x) {
  const int i = table_index(b, x);
  if (i >= k_table_entries) return static_cast<std::int16_t>(1 << a);
  if (i <= 0) return 0;
  return static_cast<std::int16_t>(sigmoid_q30_table()[i] >> (30 - a));
}

std::int16_t tanh16(int a, int b, std::int32_t x) {
  const int i = table_index(b, x);
  if (i >= k_table_entries) return static_cast<std::int16_t>(1 << a);
  if (i <= 0) return static_cast<std::int16_t>(-(1 << a));
  return static_cast<std::int16_t>(tanh_q30_table()[i] >> (30 - a));
}

}  // namespace seqnet::fixp
