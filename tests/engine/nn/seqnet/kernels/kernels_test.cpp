// Both kernel builds against their rules' edge cases and against the plain-loop reference on
// seeded shapes; kernels_avx2's cases skip on a processor (or system) that cannot run AVX2.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "engine/nn/seqnet/kernels/kernels.h"
#include "tests/engine/nn/seqnet/kernels/reference.h"
#include "platform/win/cpuid.h"

namespace {

using seqnet::kernel_set;
namespace kref = seqnet::kref;

// A 64-byte aligned, zeroed array.
template <class T>
struct abuf {
  // Allocates 64 bytes beyond the n elements and zeroes them too; size does not count them, so
  // fill and random_fill leave them at zero. No constructors run, which is fine for the plain
  // number types used here.
  explicit abuf(std::size_t n) : size(n), p(static_cast<T*>(::operator new[](n * sizeof(T) + 64, std::align_val_t(64)))) {
    std::memset(p, 0, n * sizeof(T) + 64);
  }
  // Storage from the aligned new[] has to go back through the delete[] of the same alignment.
  ~abuf() { ::operator delete[](p, std::align_val_t(64)); }
  // A copy would free the same block twice.
  abuf(const abuf&) = delete;
  T& operator[](std::size_t i) { return p[i]; }
  T* get() { return p; }
  void fill(T v) {
    for (std::size_t i = 0; i < size; ++i) p[i] = v;
  }
  std::size_t size;
  T* p;
};

// One build under test. The table is held as a function, so it is fetched by the tests that use it
// and can be compared in SetUp.
struct build {
  const char* name;
  const kernel_set& (*table)();
};

class Kernels : public ::testing::TestWithParam<build> {
 protected:
  // A skip in SetUp also skips the test body, so no AVX2 instruction of the table's kernels is
  // reached on a machine without support. The sse parameter runs everywhere.
  void SetUp() override {
    if (GetParam().table == seqnet::kernels_avx2::table && !win::GetCpuidInfo().Avx2Usable())
      GTEST_SKIP() << "AVX2 cannot run here";
  }
  const kernel_set& k() { return GetParam().table(); }
};

TEST_P(Kernels, SaturatingEightBitProductsMeetTheirLimits) {
  for (int n : {16, 64, 1024}) {
    for (std::int8_t w : {std::int8_t{127}, std::int8_t{-128}}) {
      abuf<std::int8_t> W(2 * n);
      abuf<std::uint8_t> X(4 * n);
      abuf<std::int16_t> out(8);
      W.fill(w);
      X.fill(255);
      // With inputs of 255, one pair of products is 2 x 255 x 127 = 64770, or 2 x 255 x -128 =
      // -65280. Both are outside 16 bits, so already the first pair saturates and all eight slots
      // (four frames by two rows) stand at the limit for each n.
      k().matvec4x2_u8s8_sat16(n, 2, W.get(), X.get(), out.get());
      for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], w > 0 ? 32767 : -32768) << "n " << n << " slot " << i;
    }
  }
  // 32-bit sums of saturated pairs: kernels_avx2's lanes saturate across steps as well.
  struct {
    // A pair saturates at 32767, and 128 inputs make 64 pairs. kernels_sse adds them all up in 32
    // bits; kernels_avx2 has its 16-bit lanes full after the first 64 inputs, so the next 64 add
    // nothing and 128 gives the same sum as 64.
    int n;
    std::int32_t sse, avx2;
  } const cases[] = {{128, 64 * 32767, 32 * 32767}, {64, 32 * 32767, 32 * 32767}, {32, 16 * 32767, 16 * 32767}};
  for (const auto& c : cases) {
    abuf<std::int8_t> W(c.n);
    abuf<std::uint8_t> X(4 * c.n);
    abuf<std::int32_t> out(4);
    W.fill(127);
    X.fill(255);
    k().matvec4_u8s8_s32(c.n, 1, W.get(), X.get(), out.get());
    for (int f = 0; f < 4; ++f) EXPECT_EQ(out[f], k().avx2 ? c.avx2 : c.sse) << "n " << c.n;
  }
}

TEST_P(Kernels, RescaleTruncatesTowardZeroAndKeepsTheLowSixteenBits) {
  // The rows follow one rule: the sum is scaled by 2^(eb - ea), the bias is added, and the total
  // is scaled by 2^(eo - eb). In the fourth, 5 x 2^1 + 3 = 13, then times 2^0. In the third, 20000
  // x 2 = 40000, and 40000 - 65536 = -25536.
  struct {
    std::int16_t x;
    std::int32_t bias;
    int ea, eb, eo;
    std::int16_t want;
  } const cases[] = {
      {-3, 0, 4, 4, 3, -1},           // -1.5 -> -1
      {3, 0, 4, 4, 3, 1},             // 1.5 -> 1
      {20000, 0, 0, 0, 1, -25536},    // 40000 stored in 16 bits
      {5, 3, 2, 3, 3, 13},            // 5 * 2 + 3
      {7, 0, 0, 30, 0, 7},            // exact powers at the ends of the range
  };
  for (const auto& c : cases) {
    abuf<std::int16_t> W(2 * 8), X(4 * 8), out(8);
    abuf<std::int32_t> bias(2);
    // A single 1 at the start of each of the two weight rows makes the sum equal to x for every
    // row and frame, so all eight slots expect the same value.
    W[0] = 1;
    W[8] = 1;
    for (int f = 0; f < 4; ++f) X[f * 8] = c.x;
    bias[0] = bias[1] = c.bias;
    k().matvec4x2_s16_bias_rescale16(8, 2, W.get(), X.get(), bias.get(), static_cast<std::int8_t>(c.ea),
                                     static_cast<std::int8_t>(c.eb), static_cast<std::int8_t>(c.eo), out.get());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], c.want) << "x " << c.x << " slot " << i;
  }
}

TEST_P(Kernels, VectorModesActivationsAndLengths) {
  const int n = 8;
  for (int mode : {0, 1, 2}) {
    abuf<float> A(4 * n), B(4 * n);
    for (int i = 0; i < 4 * n; ++i) {
      A[i] = static_cast<float>(i);
      B[i] = 100.0f * static_cast<float>(i);
    }
    // Adds into A in place. Mode 1 takes the first n values of B for each of the four frames,
    // modes 0 and 2 take B element by element: at i = 9 that is 9 + 100 = 109 against 9 + 900 =
    // 909.
    k().vec4_add_f32(n, A.get(), B.get(), mode);
    for (int i = 0; i < 4 * n; ++i)
      EXPECT_EQ(A[i], static_cast<float>(i) + 100.0f * static_cast<float>(mode == 1 ? i % n : i)) << "mode " << mode;
  }
  {
    // Negative zero keeps its sign, a negative number becomes positive zero, and NaN passes
    // through. signbit is needed because -0.0f == 0.0f is true.
    const float in[3] = {-0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()};
    float out[3];
    k().relu_f32(1, 3, in, out);
    EXPECT_TRUE(out[0] == 0.0f && std::signbit(out[0]));
    EXPECT_TRUE(out[1] == 0.0f && !std::signbit(out[1]));
    EXPECT_TRUE(std::isnan(out[2]));
  }
  {
    const float zero = 0.0f;
    float s, t;
    k().sigmoid_f32(1, 1, &zero, &s);
    k().tanh_f32(1, 1, &zero, &t);
    EXPECT_EQ(s, 0.5f);
    EXPECT_EQ(t, 0.0f);
  }
  // Any length: every element of frames x n, nothing past it.
  using act = void (*)(int, int, const float*, float*);
  for (act f : {k().sigmoid_f32, k().tanh_f32, k().relu_f32}) {
    for (int len : {1, 7}) {
      // One guard element follows the 4 x len outputs. -7 cannot be a result of any of the three
      // functions for an input of 1, so it marks both skipped elements and writes past the end.
      std::vector<float> in(4 * len + 1, 1.0f), out(4 * len + 1, -7.0f);
      f(4, len, in.data(), out.data());
      for (int i = 0; i < 4 * len; ++i) EXPECT_NE(out[i], -7.0f) << "n " << len << " element " << i;
      EXPECT_EQ(out[4 * len], -7.0f);
    }
  }
  {
    // The cell is updated in place: 0.5 x 4 + 2 x 3 = 8. The eighth element of c lies past the
    // length of 7 and must keep its 4.
    std::vector<float> a(7, 0.5f), b(7, 2.0f), g(7, 3.0f), c(8, 4.0f);
    k().lstm_cell_update_f32(1, 7, a.data(), b.data(), g.data(), c.data());
    for (int i = 0; i < 7; ++i) EXPECT_EQ(c[i], 8.0f);
    EXPECT_EQ(c[7], 4.0f);
  }
}

// Seeded shapes; "extreme" fills the operands with their type's limits so that pair sums, lanes
// and 32-bit sums saturate or wrap.
struct shape {
  int n, M;
  bool extreme;
};
// Each n is a multiple of 32 and each M is even; 96 and 160 are not multiples of 64, which
// exercises a last step of half that size.
const shape k_shapes[] = {{32, 2, false},   {64, 6, true},     {96, 4, false},   {320, 64, false},
                          {512, 32, true},  {1024, 2048, false}, {160, 10, true}, {1024, 8, true}};

template <class T>
void random_fill(abuf<T>& b, std::mt19937& rng, bool extreme) {
  // Draws in int because the standard distribution is not defined for 8-bit types.
  std::uniform_int_distribution<int> d(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
  std::uniform_int_distribution<int> pick(0, 3);
  for (std::size_t i = 0; i < b.size; ++i) {
    // In extreme mode three elements in four are a limit of the type, the maximum or the minimum
    // with equal chance; the rest are spread over the full range.
    if (extreme && pick(rng) != 0) b[i] = pick(rng) & 1 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
    else b[i] = static_cast<T>(d(rng));
  }
}

TEST_P(Kernels, IntegerProductsEqualTheirRulesBitForBit) {
  std::mt19937 rng(1234);
  for (const shape& s : k_shapes) {
    const std::size_t wn = static_cast<std::size_t>(s.n) * s.M, xn = 4u * s.n, on = 4u * s.M;
    abuf<std::int8_t> W8(wn);
    abuf<std::uint8_t> X8(xn);
    abuf<std::int16_t> W16(wn), X16(xn), o16(on), r16(on);
    abuf<std::int32_t> o32(on), r32(on), bias(s.M);
    random_fill(W8, rng, s.extreme);
    random_fill(X8, rng, s.extreme);
    random_fill(W16, rng, s.extreme);
    random_fill(X16, rng, s.extreme);
    // Not extreme in any shape, though the draw already covers the whole 32-bit range.
    random_fill(bias, rng, false);
    const std::string at = "n " + std::to_string(s.n) + " M " + std::to_string(s.M);

    k().matvec4x2_u8s8_sat16(s.n, s.M, W8.get(), X8.get(), o16.get());
    kref::matvec4x2_u8s8_sat16(s.n, s.M, W8.get(), X8.get(), r16.get());
    EXPECT_EQ(std::memcmp(o16.get(), r16.get(), on * 2), 0) << "sat16 " << at;

    k().matvec4_u8s8_s32(s.n, s.M, W8.get(), X8.get(), o32.get());
    // The reference takes the avx2 flag where the builds follow different rules, here and in the
    // rescale; the other integer products have one rule for both.
    kref::matvec4_u8s8_s32(k().avx2, s.n, s.M, W8.get(), X8.get(), r32.get());
    EXPECT_EQ(std::memcmp(o32.get(), r32.get(), on * 4), 0) << "u8s8_s32 " << at;

    // One reference result serves the two kernels below, which must agree with it and so with each
    // other.
    kref::matvec4_s16_s32(s.n, s.M, W16.get(), X16.get(), r32.get());
    k().matvec4_s16_s32(s.n, s.M, W16.get(), X16.get(), o32.get());
    EXPECT_EQ(std::memcmp(o32.get(), r32.get(), on * 4), 0) << "s16_s32 " << at;
    k().matvec4x2_s16_s32(s.n, s.M, W16.get(), X16.get(), o32.get());
    EXPECT_EQ(std::memcmp(o32.get(), r32.get(), on * 4), 0) << "x2_s16_s32 " << at;

    struct exps {
      int ea, eb, eo;
    };
    // Covers both directions of scaling: {10, 12, 0} multiplies by 4, then divides by 4,096; {0,
    // -20, -25} divides twice, by 2^20 and by 32; {5, 5, 5} leaves the sum unscaled, so that large
    // sums lose their high bits.
    for (const exps& x : {exps{10, 12, 0}, exps{0, -20, -25}, exps{5, 5, 5}}) {
      const int e[3] = {x.ea, x.eb, x.eo};
      k().matvec4x2_s16_bias_rescale16(s.n, s.M, W16.get(), X16.get(), bias.get(), static_cast<std::int8_t>(e[0]),
                                       static_cast<std::int8_t>(e[1]), static_cast<std::int8_t>(e[2]), o16.get());
      kref::matvec4x2_s16_bias_rescale16(k().avx2, s.n, s.M, W16.get(), X16.get(), bias.get(), e[0], e[1], e[2], r16.get());
      EXPECT_EQ(std::memcmp(o16.get(), r16.get(), on * 2), 0) << "rescale " << at << " eb " << e[1];
    }
  }
}

TEST_P(Kernels, FloatStepsEqualTheirRuleAndStayNearTheExactProduct) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> d(-4.0f, 4.0f);
  for (const shape& s : k_shapes) {
    const std::size_t wn = static_cast<std::size_t>(s.n) * s.M;
    abuf<float> W(wn), X(4u * s.n), out(4u * s.M), ref(4u * s.M);
    for (std::size_t i = 0; i < wn; ++i) W[i] = d(rng) * (s.extreme ? 1e6f : 1.0f);
    for (int i = 0; i < 4 * s.n; ++i) X[i] = d(rng);
    k().matvec4_f32(s.n, s.M, W.get(), X.get(), out.get());
    kref::matvec4_f32(k().avx2, s.n, s.M, W.get(), X.get(), ref.get());
    // A comparison of bytes, 4 frames x M floats of 4 bytes, so even the sign of a zero has to
    // match.
    EXPECT_EQ(std::memcmp(out.get(), ref.get(), 16u * s.M), 0) << "matvec4_f32 n " << s.n;
    for (int r = 0; r < s.M; ++r)
      for (int f = 0; f < 4; ++f) {
        long double exact = 0, mag = 0;
        for (int j = 0; j < s.n; ++j) {
          const long double p = static_cast<long double>(W[r * s.n + j]) * X[f * s.n + j];
          exact += p;
          mag += std::fabs(p);
        }
        // A check that does not lean on the reference. The bound is 2^-22 of the sum of the
        // magnitudes, not of the result, because terms of opposite sign can cancel and leave an
        // exact value near zero.
        ASSERT_LE(std::fabs(out[f * s.M + r] - exact), std::ldexp(mag, -22)) << "row " << r << " frame " << f;
      }
    // Uses the first frame of X and writes M values, hence 4 x M bytes in the comparison below;
    // the rest of out still holds the four-frame result.
    k().matvec1_f32(s.n, s.M, W.get(), X.get(), out.get());
    kref::matvec1_f32(k().avx2, s.n, s.M, W.get(), X.get(), ref.get());
    EXPECT_EQ(std::memcmp(out.get(), ref.get(), 4u * s.M), 0) << "matvec1_f32 n " << s.n;
  }
  // Element-wise steps and activations over one block.
  const int n = 100;
  abuf<float> A(4 * n), B(4 * n), C(4 * n), out(4 * n), ref(4 * n), v(n);
  for (int i = 0; i < 4 * n; ++i) {
    // Up to 20 in magnitude, so the activations below are also tried far out on their flat ends.
    A[i] = d(rng) * 5.0f;
    B[i] = d(rng);
    C[i] = d(rng);
  }
  for (int i = 0; i < n; ++i) v[i] = d(rng);
  for (int mode : {0, 1}) {
    k().vec4_mul_f32(n, A.get(), B.get(), mode, out.get());
    kref::vec4_mul_f32(n, A.get(), B.get(), mode, ref.get());
    EXPECT_EQ(std::memcmp(out.get(), ref.get(), 16 * n), 0) << "mul mode " << mode;
  }
  // The step adds into its output, so both sides have to start from the same copy of C. v holds n
  // values that serve all four frames.
  std::memcpy(out.get(), C.get(), 16 * n);
  std::memcpy(ref.get(), C.get(), 16 * n);
  k().vec4_mul_add_f32(n, v.get(), A.get(), out.get());
  kref::vec4_mul_add_f32(n, v.get(), A.get(), ref.get());
  EXPECT_EQ(std::memcmp(out.get(), ref.get(), 16 * n), 0) << "mul_add";
  k().sigmoid_f32(4, n, A.get(), out.get());
  kref::sigmoid_f32(k().avx2, 4 * n, A.get(), ref.get());
  EXPECT_EQ(std::memcmp(out.get(), ref.get(), 16 * n), 0) << "sigmoid";
  k().tanh_f32(4, n, A.get(), out.get());
  kref::tanh_f32(4 * n, A.get(), ref.get());
  EXPECT_EQ(std::memcmp(out.get(), ref.get(), 16 * n), 0) << "tanh";
  k().relu_f32(4, n, A.get(), out.get());
  kref::relu_f32(4 * n, A.get(), ref.get());
  EXPECT_EQ(std::memcmp(out.get(), ref.get(), 16 * n), 0) << "relu";
  // The cell state is read and overwritten, so kernel and reference get identical starting values.
  for (int i = 0; i < 4 * n; ++i) out[i] = ref[i] = d(rng) * 3.0f;
  k().lstm_cell_update_f32(4, n, A.get(), B.get(), C.get(), out.get());
  kref::lstm_cell_update_f32(k().avx2, 4 * n, A.get(), B.get(), C.get(), ref.get());
  EXPECT_EQ(std::memcmp(out.get(), ref.get(), 16 * n), 0) << "cell";
}

// The lambda names the runs after the build, so a failure reads as sse or avx2 instead of an
// index.
INSTANTIATE_TEST_SUITE_P(Builds, Kernels,
                         ::testing::Values(build{"sse", seqnet::kernels_sse::table}, build{"avx2", seqnet::kernels_avx2::table}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the rules say the builds agree: the 16-bit products always, the saturating 8-bit product
// always, the 32-bit 8-bit product while no lane leaves 16 bits, the rescale while |acc| <= 2^24.
TEST(KernelBuilds, IntegerResultsAgreeWhereTheRulesSayTheyDo) {
  // Needs both builds at once, so it is a plain test outside the fixture and makes its own check
  // for AVX2.
  if (!win::GetCpuidInfo().Avx2Usable()) GTEST_SKIP() << "AVX2 cannot run here";
  const kernel_set& a = seqnet::kernels_sse::table();
  const kernel_set& b = seqnet::kernels_avx2::table();
  std::mt19937 rng(7);
  for (const shape& s : k_shapes) {
    const std::size_t wn = static_cast<std::size_t>(s.n) * s.M, on = 4u * s.M;
    abuf<std::int8_t> W8(wn);
    abuf<std::uint8_t> X8(4u * s.n);
    abuf<std::int16_t> W16(wn), X16(4u * s.n), o1(on), o2(on);
    abuf<std::int32_t> p1(on), p2(on), bias(s.M);
    random_fill(W16, rng, s.extreme);
    random_fill(X16, rng, s.extreme);
    random_fill(W8, rng, s.extreme);
    random_fill(X8, rng, s.extreme);
    a.matvec4_s16_s32(s.n, s.M, W16.get(), X16.get(), p1.get());
    b.matvec4_s16_s32(s.n, s.M, W16.get(), X16.get(), p2.get());
    EXPECT_EQ(std::memcmp(p1.get(), p2.get(), on * 4), 0);
    a.matvec4x2_s16_s32(s.n, s.M, W16.get(), X16.get(), p1.get());
    b.matvec4x2_s16_s32(s.n, s.M, W16.get(), X16.get(), p2.get());
    EXPECT_EQ(std::memcmp(p1.get(), p2.get(), on * 4), 0);
    a.matvec4x2_u8s8_sat16(s.n, s.M, W8.get(), X8.get(), o1.get());
    b.matvec4x2_u8s8_sat16(s.n, s.M, W8.get(), X8.get(), o2.get());
    EXPECT_EQ(std::memcmp(o1.get(), o2.get(), on * 2), 0);
    // Small operands: no lane of either build leaves 16 bits.
    for (std::size_t i = 0; i < wn; ++i) W8[i] = static_cast<std::int8_t>(W8[i] % 4);
    for (int i = 0; i < 4 * s.n; ++i) X8[i] = static_cast<std::uint8_t>(X8[i] % 8);
    a.matvec4_u8s8_s32(s.n, s.M, W8.get(), X8.get(), p1.get());
    b.matvec4_u8s8_s32(s.n, s.M, W8.get(), X8.get(), p2.get());
    EXPECT_EQ(std::memcmp(p1.get(), p2.get(), on * 4), 0) << "n " << s.n;
    // Small 16-bit operands keep |acc| within 2^24.
    for (std::size_t i = 0; i < wn; ++i) W16[i] = static_cast<std::int16_t>(W16[i] % 16);
    for (int i = 0; i < 4 * s.n; ++i) X16[i] = static_cast<std::int16_t>(X16[i] % 64);
    for (int i = 0; i < s.M; ++i) bias[i] = i * 37 - 500;
    a.matvec4x2_s16_bias_rescale16(s.n, s.M, W16.get(), X16.get(), bias.get(), 3, 5, 1, o1.get());
    b.matvec4x2_s16_bias_rescale16(s.n, s.M, W16.get(), X16.get(), bias.get(), 3, 5, 1, o2.get());
    EXPECT_EQ(std::memcmp(o1.get(), o2.get(), on * 2), 0);
  }
}

}  // namespace
