// The vector products of the forward pass, compiled for SSSE3 only here: the library chooses them
// at load when the processor has it. 16-bit: eight multiply-adds of 16-bit pairs into 32-bit sums
// per step; 8-bit: sixteen unsigned-by-signed byte multiply-adds into saturated 16-bit pair sums
// per step. Two weight rows meet the four frames of a block per pass. Sums wrap as the plain
// loops' do, so both give the same values.
#include "engine/nn/ffnet/ffnet_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>

// The attribute raises the target of one function at a time. The helpers below carry it too,
// because an SSSE3 intrinsic such as _mm_maddubs_epi16 can only be inlined into a function whose
// target includes it.
#define FFNET_SSSE3 __attribute__((target("ssse3")))

namespace ffnet {

namespace {

// Folds four 32-bit lanes into one: the first shuffle swaps the 64-bit halves, the second swaps
// neighbours. Lanes 1, 2, 3, 4 become 4, 6, 4, 6 and then 10 in each lane. The additions wrap.
FFNET_SSSE3 inline std::int32_t hsum32(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(v);
}

// The same fold for eight 16-bit lanes, with one more step. Lanes 1 to 8 become 6, 8, 10, 12
// repeated, then 16, 20 repeated.
FFNET_SSSE3 inline std::int16_t hsum16(__m128i v) {
  v = _mm_add_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi16(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  // The shift brings the odd 16-bit lane down onto the even one, so the lowest lane gets 16 + 20 =
  // 36.
  v = _mm_add_epi16(v, _mm_srli_epi32(v, 16));
  // Only the low half of the extracted 32 bits is the sum; the upper half is left over from the
  // fold and has to be masked off.
  return static_cast<std::int16_t>(_mm_cvtsi128_si32(v) & 0xFFFF);
}

}  // namespace

// Keeps one accumulator of four partial sums for each row and frame: a0 to a3 for row r, b0 to b3
// for row r + 1. Since addition modulo 2^32 gives the same result in any order, summing by lanes
// first matches the plain column order even when a sum wraps.
FFNET_SSSE3 void dnn_matvec4_s16_ssse3(int n, int rows, const std::int16_t* w, const std::int16_t* x,
                                        std::int32_t* out) {
  const std::int16_t* x0 = x;
  const std::int16_t* x1 = x + n;
  // The cast makes the multiplication run in ptrdiff_t, so a large n does not overflow int before
  // the offset reaches the pointer.
  const std::int16_t* x2 = x + 2 * static_cast<std::ptrdiff_t>(n);
  const std::int16_t* x3 = x + 3 * static_cast<std::ptrdiff_t>(n);
  int r = 0;
  for (; r + 1 < rows; r += 2) {
    const std::int16_t* wa = w + static_cast<std::ptrdiff_t>(r) * n;
    const std::int16_t* wb = wa + n;
    __m128i a0 = _mm_setzero_si128(), a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0;
    // There is no tail loop: n = 12 would run k = 0 and k = 8 and read four values past the row.
    // This is why n must be a multiple of 8.
    for (int k = 0; k < n; k += 8) {
      // The aligned load faults on an address that is not a multiple of 16. Eight 16-bit values
      // fill 16 bytes, so with n a multiple of 8 every row and frame is aligned once w and x are.
      const __m128i va = _mm_load_si128(reinterpret_cast<const __m128i*>(wa + k));
      const __m128i vb = _mm_load_si128(reinterpret_cast<const __m128i*>(wb + k));
      const __m128i v0 = _mm_load_si128(reinterpret_cast<const __m128i*>(x0 + k));
      const __m128i v1 = _mm_load_si128(reinterpret_cast<const __m128i*>(x1 + k));
      const __m128i v2 = _mm_load_si128(reinterpret_cast<const __m128i*>(x2 + k));
      const __m128i v3 = _mm_load_si128(reinterpret_cast<const __m128i*>(x3 + k));
      a0 = _mm_add_epi32(a0, _mm_madd_epi16(va, v0));
      a1 = _mm_add_epi32(a1, _mm_madd_epi16(va, v1));
      a2 = _mm_add_epi32(a2, _mm_madd_epi16(va, v2));
      a3 = _mm_add_epi32(a3, _mm_madd_epi16(va, v3));
      b0 = _mm_add_epi32(b0, _mm_madd_epi16(vb, v0));
      b1 = _mm_add_epi32(b1, _mm_madd_epi16(vb, v1));
      b2 = _mm_add_epi32(b2, _mm_madd_epi16(vb, v2));
      b3 = _mm_add_epi32(b3, _mm_madd_epi16(vb, v3));
    }
    // Results lie frame by frame with a stride of rows, not row by row: with rows = 8, row 3 of
    // frame 2 goes to out[2 * 8 + 3] = out[19].
    out[r] = hsum32(a0);
    out[rows + r] = hsum32(a1);
    out[2 * rows + r] = hsum32(a2);
    out[3 * rows + r] = hsum32(a3);
    out[r + 1] = hsum32(b0);
    out[rows + r + 1] = hsum32(b1);
    out[2 * rows + r + 1] = hsum32(b2);
    out[3 * rows + r + 1] = hsum32(b3);
  }
  // Takes the row left over when rows is odd, so it runs at most once: with rows = 5 the pairs
  // cover rows 0 to 3 and r enters here as 4.
  for (; r < rows; ++r) {
    const std::int16_t* wa = w + static_cast<std::ptrdiff_t>(r) * n;
    __m128i a0 = _mm_setzero_si128(), a1 = a0, a2 = a0, a3 = a0;
    for (int k = 0; k < n; k += 8) {
      const __m128i va = _mm_load_si128(reinterpret_cast<const __m128i*>(wa + k));
      a0 = _mm_add_epi32(a0, _mm_madd_epi16(va, _mm_load_si128(reinterpret_cast<const __m128i*>(x0 + k))));
      a1 = _mm_add_epi32(a1, _mm_madd_epi16(va, _mm_load_si128(reinterpret_cast<const __m128i*>(x1 + k))));
      a2 = _mm_add_epi32(a2, _mm_madd_epi16(va, _mm_load_si128(reinterpret_cast<const __m128i*>(x2 + k))));
      a3 = _mm_add_epi32(a3, _mm_madd_epi16(va, _mm_load_si128(reinterpret_cast<const __m128i*>(x3 + k))));
    }
    out[r] = hsum32(a0);
    out[rows + r] = hsum32(a1);
    out[2 * rows + r] = hsum32(a2);
    out[3 * rows + r] = hsum32(a3);
  }
}

// The layout and the row pairing are those of the 16-bit product. Saturation acts on each pair of
// neighbouring columns before the wrapping additions, so the pairs must not be regrouped.
// Activations of at most 2^7 never reach it: a pair lies between 2 * 128 * -128 = -32768 and 2 *
// 128 * 127 = 32512.
FFNET_SSSE3 void dnn_matvec4_u8s8_ssse3(int n, int rows, const std::int8_t* w, const std::uint8_t* x,
                                         std::int16_t* out) {
  const std::uint8_t* x0 = x;
  const std::uint8_t* x1 = x + n;
  const std::uint8_t* x2 = x + 2 * static_cast<std::ptrdiff_t>(n);
  const std::uint8_t* x3 = x + 3 * static_cast<std::ptrdiff_t>(n);
  int r = 0;
  for (; r + 1 < rows; r += 2) {
    const std::int8_t* wa = w + static_cast<std::ptrdiff_t>(r) * n;
    const std::int8_t* wb = wa + n;
    __m128i a0 = _mm_setzero_si128(), a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0;
    // One step takes 16 byte columns, so n must be a multiple of 16 here, not just of 8.
    for (int k = 0; k < n; k += 16) {
      const __m128i va = _mm_load_si128(reinterpret_cast<const __m128i*>(wa + k));
      const __m128i vb = _mm_load_si128(reinterpret_cast<const __m128i*>(wb + k));
      const __m128i v0 = _mm_load_si128(reinterpret_cast<const __m128i*>(x0 + k));
      const __m128i v1 = _mm_load_si128(reinterpret_cast<const __m128i*>(x1 + k));
      const __m128i v2 = _mm_load_si128(reinterpret_cast<const __m128i*>(x2 + k));
      const __m128i v3 = _mm_load_si128(reinterpret_cast<const __m128i*>(x3 + k));
      // The operand order matters: _mm_maddubs_epi16 reads its first argument as unsigned and its
      // second as signed, so the activations come first and the weights second.
      a0 = _mm_add_epi16(a0, _mm_maddubs_epi16(v0, va));
      a1 = _mm_add_epi16(a1, _mm_maddubs_epi16(v1, va));
      a2 = _mm_add_epi16(a2, _mm_maddubs_epi16(v2, va));
      a3 = _mm_add_epi16(a3, _mm_maddubs_epi16(v3, va));
      b0 = _mm_add_epi16(b0, _mm_maddubs_epi16(v0, vb));
      b1 = _mm_add_epi16(b1, _mm_maddubs_epi16(v1, vb));
      b2 = _mm_add_epi16(b2, _mm_maddubs_epi16(v2, vb));
      b3 = _mm_add_epi16(b3, _mm_maddubs_epi16(v3, vb));
    }
    out[r] = hsum16(a0);
    out[rows + r] = hsum16(a1);
    out[2 * rows + r] = hsum16(a2);
    out[3 * rows + r] = hsum16(a3);
    out[r + 1] = hsum16(b0);
    out[rows + r + 1] = hsum16(b1);
    out[2 * rows + r + 1] = hsum16(b2);
    out[3 * rows + r + 1] = hsum16(b3);
  }
  // The odd last row again, one row against the four frames.
  for (; r < rows; ++r) {
    const std::int8_t* wa = w + static_cast<std::ptrdiff_t>(r) * n;
    __m128i a0 = _mm_setzero_si128(), a1 = a0, a2 = a0, a3 = a0;
    for (int k = 0; k < n; k += 16) {
      const __m128i va = _mm_load_si128(reinterpret_cast<const __m128i*>(wa + k));
      a0 = _mm_add_epi16(a0, _mm_maddubs_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(x0 + k)), va));
      a1 = _mm_add_epi16(a1, _mm_maddubs_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(x1 + k)), va));
      a2 = _mm_add_epi16(a2, _mm_maddubs_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(x2 + k)), va));
      a3 = _mm_add_epi16(a3, _mm_maddubs_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(x3 + k)), va));
    }
    out[r] = hsum16(a0);
    out[rows + r] = hsum16(a1);
    out[2 * rows + r] = hsum16(a2);
    out[3 * rows + r] = hsum16(a3);
  }
}

}  // namespace ffnet

#else

namespace ffnet {
// Without the instruction set the vector forms are the plain loops.
void dnn_matvec4_s16_ssse3(int n, int rows, const std::int16_t* w, const std::int16_t* x, std::int32_t* out) {
  // The name stays defined on other processors, so matvec16 can call it there without a platform
  // check of its own.
  dnn_matvec4_s16_plain(n, rows, w, x, out);
}
void dnn_matvec4_u8s8_ssse3(int n, int rows, const std::int8_t* w, const std::uint8_t* x, std::int16_t* out) {
  dnn_matvec4_u8s8_plain(n, rows, w, x, out);
}
}  // namespace ffnet

#endif
