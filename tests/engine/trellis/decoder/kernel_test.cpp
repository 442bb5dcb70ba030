// The three Gaussian kernels compute the same bits, wrapping included.
#include "engine/trellis/decoder/gauss_kernel.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using namespace trellis;

// The buffer starts on a 16-byte boundary, so a record placed one byte further in is surely
// misaligned and a kernel that relied on aligned loads would fail.
struct alignas(16) Gauss {
  unsigned char bytes[sizeof(trvd::AcGauss) + 1];  // one spare byte: records at odd addresses too
};

// Copies bytes because g may be odd, where a direct int16 store would be misaligned.
void put(unsigned char* g, int at, int d, int16_t v) { std::memcpy(g + at + 2 * d, &v, 2); }

// (x - mean) * scale rounded as (a b + 16384) >> 15 in 16 bits, squares summed in 32 bits.
int32_t reference(const int16_t* mean, const int16_t* scale, const int16_t* x) {
  // Unsigned, because the sum may pass 2^31 and signed overflow is undefined in C++.
  uint32_t sum = 0;
  for (int d = 0; d < trvd::FEATURE_DIMS; ++d) {
    // The difference wraps to 16 bits before the multiplication: 32767 - (-1) becomes -32768. As a
    // rounding example, diff 3 with scale 16384 gives (49152 + 16384) >> 15 = 2, which adds 4.
    const int64_t diff = static_cast<int16_t>(static_cast<uint16_t>(x[d]) - static_cast<uint16_t>(mean[d]));
    const auto y = static_cast<int16_t>(static_cast<uint16_t>(((diff * scale[d]) + 16384) >> 15));
    sum += static_cast<uint32_t>(int64_t{y} * y);
  }
  return static_cast<int32_t>(sum);
}

TEST(GaussKernels, AgreeOnRandomAndExtremeValues) {
  if (!__builtin_cpu_supports("ssse3")) GTEST_SKIP() << "no SSSE3 on this processor";
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> any(-32768, 32767);
  const int16_t extremes[] = {-32768, -32767, -1, 0, 1, 16383, 32767};
  auto value = [&](int mode) -> int16_t {
    switch (mode) {
      case 0: return static_cast<int16_t>(any(rng));
      case 1: return extremes[rng() % 7];
      default: return static_cast<int16_t>(std::normal_distribution<double>(0, 3000)(rng));
    }
  };
  const GaussDistFn kernels[] = {gauss_dist_scalar, gauss_dist_sse2, gauss_dist_ssse3};
  int wrapped = 0;
  for (int round = 0; round < 600; ++round) {
    // Modes repeat every three rounds and addresses every two, so six rounds pair each kind of
    // value with both alignments.
    const int mode = round % 3;
    Gauss g{};
    unsigned char* rec = g.bytes + (round % 2);  // odd and even addresses
    int16_t mean[40], scale[40];
    for (int d = 0; d < 40; ++d) {
      mean[d] = value(mode);
      scale[d] = mode == 1 ? extremes[rng() % 7] : static_cast<int16_t>(any(rng));
      put(rec, kGaussMeanAt, d, mean[d]);
      put(rec, kGaussScaleAt, d, scale[d]);
    }
    trvd_frame_slot frames[5]{};
    const trvd_frame_slot* ptrs[5];
    for (int f = 0; f < 5; ++f) {
      for (int d = 0; d < 40; ++d) frames[f].feat[d] = value(mode);
      ptrs[f] = &frames[f];
    }
    // Runs each frame count from 1 to 5, so a kernel that handles frames in groups is also checked
    // on what is left over.
    for (int n = 1; n <= 5; ++n) {
      int32_t out[3][5] = {};
      for (int k = 0; k < 3; ++k) kernels[k](rec, ptrs, n, out[k]);
      for (int f = 0; f < n; ++f) {
        const int32_t want = reference(mean, scale, frames[f].feat);
        ASSERT_EQ(out[0][f], want) << round << " " << f;
        ASSERT_EQ(out[1][f], want) << round << " " << f;
        ASSERT_EQ(out[2][f], want) << round << " " << f;
        // Squares are never negative, so a negative total proves that the sum passed 2^31. The
        // check after the loop makes sure the test really reached that case.
        if (want < 0) ++wrapped;
      }
    }
  }
  EXPECT_GT(wrapped, 0) << "no sum wrapped past 2^31";
}

TEST(GaussKernels, TheOneOverflowOfTheRoundingMultiplyWraps) {
  if (!__builtin_cpu_supports("ssse3")) GTEST_SKIP() << "no SSSE3 on this processor";
  // (-32768) x (-32768): (2^30 + 16384) >> 15 = 32768, which 16 bits hold as -32768; squared
  // 2^30, forty times: 40 x 2^30 wraps to 0 in 32 bits. One dimension alone: 2^30.
  Gauss g{};
  trvd_frame_slot frame{};
  for (int d = 0; d < 40; ++d) {
    put(g.bytes, kGaussMeanAt, d, 0);
    put(g.bytes, kGaussScaleAt, d, -32768);
    frame.feat[d] = -32768;
  }
  const trvd_frame_slot* ptr = &frame;
  for (GaussDistFn k : {gauss_dist_scalar, gauss_dist_sse2, gauss_dist_ssse3}) {
    // Neither expected result is -1, so a kernel that writes nothing is caught.
    int32_t out = -1;
    k(g.bytes, &ptr, 1, &out);
    EXPECT_EQ(out, 0);
  }
  // Dimension 0 keeps -32768. The others now have difference 0, and (0 + 16384) >> 15 = 0 adds
  // nothing.
  for (int d = 1; d < 40; ++d) frame.feat[d] = 0;
  for (GaussDistFn k : {gauss_dist_scalar, gauss_dist_sse2, gauss_dist_ssse3}) {
    int32_t out = -1;
    k(g.bytes, &ptr, 1, &out);
    EXPECT_EQ(out, 1 << 30);
  }
}

}  // namespace
