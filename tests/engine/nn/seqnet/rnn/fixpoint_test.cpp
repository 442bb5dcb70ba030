// The fixed-point steps at the edges their rules name, and the tables against their rules.
#include "engine/nn/seqnet/rnn/fixpoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace fixp = seqnet::fixp;

namespace {

TEST(FixedPoint, InputQuantisationRoundsHalfAwayAndKeepsTheLowBits) {
  // The scale is 1024, so 2^-11 lands on exactly one half and must round away from zero in both
  // signs. 40.0 becomes 40960, which does not fit 16 bits and must wrap to 40960 - 65536 = -24576
  // instead of saturating.
  struct {
    float y;
    std::int16_t want;
  } const cases[] = {{std::ldexp(1.0f, -11), 1}, {-std::ldexp(1.0f, -11), -1}, {0.0f, 0},
                     {1.0f, 1024},               {-0.75f, -768},              {40.0f, static_cast<std::int16_t>(-24576)}};
  for (const auto& c : cases) EXPECT_EQ(fixp::quantise_input(c.y), c.want) << c.y;
}

TEST(FixedPoint, RequantisationRoundsAndSaturates) {
  // The expected value is x * 2^(b - a): 3 / 2 = 1.5 rounds to 2, 5 * 16 = 80, and 1000 / 256 =
  // 3.9 rounds to 4.
  struct {
    int a, b;
    std::int32_t x;
    std::int16_t want;
  } const cases[] = {{0, 0, 40000, 32767}, {0, 0, -40000, -32768}, {1, 0, 3, 2},
                     {1, 0, -3, -2},       {4, 8, 5, 80},          {10, 2, 1000, 4}};
  for (const auto& c : cases) EXPECT_EQ(fixp::requant16(c.a, c.b, c.x), c.want) << c.x << " " << c.a << " " << c.b;

  std::uint8_t bytes[4];
  // With no negative value the returned offset is 0 and the bytes stop at 127, so 300 is cut.
  const std::int32_t positive[4] = {5, 9, 127, 300};
  EXPECT_EQ(fixp::requant8(0, 0, positive, 4, bytes), 0);
  EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int>{5, 9, 127, 127}));
  // With negative values the offset is -128 and a byte holds the clamped value plus 128: -500 is
  // held at -128 and stored as 0, and 127 is stored as 255. Byte plus offset gives the signed
  // value back.
  const std::int32_t negative[4] = {-128, -500, 0, 127};
  EXPECT_EQ(fixp::requant8(0, 0, negative, 4, bytes), -128);
  EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int>{0, 0, 128, 255}));
}

TEST(FixedPoint, AlignedAdditionTruncatesTowardZero) {
  const std::int32_t P[4] = {-3, 3, 7, -7};
  const std::int32_t vec[2] = {10, 0};
  const std::int32_t mat[4] = {1, 2, 3, 4};
  std::int32_t out[4];
  // The vector is reused for both rows. The first result is -1.5 + 10 = 8.5, cut to 8; cutting
  // -1.5 to -1 beforehand would give 9. The last is -3.5, cut to -3 where rounding down would give
  // -4.
  fixp::align_add(0, 1, P, vec, false, 2, 2, out);  // P / 2 + Q
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{8, 1, 13, -3}));
  fixp::align_add(2, 0, P, mat, true, 2, 2, out);  // P * 4 + Q
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{-11, 14, 31, -24}));
}

TEST(FixedPoint, AlignedAdditionIsTheExactSumHeldIn32Bits) {
  // Seeded values with the ends of the 32-bit range, over shifts both ways: the result is
  // trunc(P 2^(a-b) + Q) of the exact sum, held to the 32-bit range.
  std::vector<std::int32_t> P = {INT32_MIN, INT32_MAX, -1, 1, 0}, Q = {INT32_MAX, INT32_MIN, 1, -1, 0};
  unsigned s = 5;
  while (P.size() < 64) {
    s = s * 1103515245u + 12345u;
    P.push_back(static_cast<std::int32_t>(s));
    s = s * 1103515245u + 12345u;
    // The varying right shift mixes small and large addends, so that some sums stay in range and
    // others hit the limits.
    Q.push_back(static_cast<std::int32_t>(s) >> (s % 24));
  }
  std::vector<std::int32_t> out(P.size());
  // Shifts of 31 and 40 either way reach and pass the width of a 32-bit word, where a plain shift
  // instruction would not be enough.
  for (int d : {-40, -31, -17, -1, 0, 3, 31, 40}) {
    SCOPED_TRACE(d);
    fixp::align_add(d, 0, P.data(), Q.data(), true, 8, 8, out.data());
    for (std::size_t i = 0; i < P.size(); ++i) {
      const long double v = std::trunc(static_cast<long double>(P[i]) * std::ldexp(1.0L, d) + Q[i]);
      // The limits are tested before the cast, since converting an out-of-range floating value to
      // an integer is undefined.
      const std::int32_t want = v >= 2147483647.0L ? INT32_MAX : v <= -2147483648.0L ? INT32_MIN : static_cast<std::int32_t>(v);
      ASSERT_EQ(out[i], want) << P[i] << " " << Q[i];
    }
  }
}

TEST(FixedPoint, TableFunctionsAtTheirEnds) {
  const int b = 12;  // an accumulator with 12 fractional bits
  const std::int32_t sixteen = 16 << b, zero = 0;
  // From 16.0 outwards the results must be the exact limits: 1.0 is 1 << 14 for the sigmoid and 1
  // << 13 for tanh, matching the fractional bits passed below.
  struct {
    std::int32_t x;
    std::int16_t sig, tanh;
  } const cases[] = {{sixteen, 1 << 14, 1 << 13},   {sixteen + 12345, 1 << 14, 1 << 13},
                     {-sixteen, 0, -(1 << 13)},     {-sixteen - 99, 0, -(1 << 13)},
                     {zero, 1 << 13, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(fixp::sigmoid16(14, b, c.x), c.sig) << c.x;
    EXPECT_EQ(fixp::tanh16(13, b, c.x), c.tanh) << c.x;
  }
  const std::int32_t* sig = fixp::sigmoid_q30_table();
  EXPECT_EQ(sig[0], 120);
  EXPECT_EQ(sig[4096], 1 << 29);
  // The exact value would be about 2^30 - 121; the expected one is a multiple of 64, the spacing
  // of single-precision values just below 1 at this scale.
  EXPECT_EQ(sig[8191], (1 << 30) - 128);
  EXPECT_EQ(fixp::tanh_q30_table()[4096], 0);
  // Entry i stands for the argument i / 256 - 16, and the cast drops the fraction instead of
  // rounding.
  for (int i : {1, 2000, 4000, 4100, 6000, 8191})
    EXPECT_EQ(fixp::tanh_q30_table()[i], static_cast<std::int32_t>(std::tanh(i / 256.0 - 16.0) * 1073741824.0)) << i;
  EXPECT_EQ(fixp::output_value(32), 1.0f);
}

TEST(FixedPoint, OffsetCorrectionRestoresTheSignedProduct) {
  // W . (u + f) for u the stored bytes and f the row offset.
  const int M = 3, n = 4;
  const std::int8_t W[M * n] = {1, -2, 3, 4, -128, 127, 0, 5, 7, 7, 7, 7};
  const std::uint8_t u[n] = {0, 10, 200, 255};
  const int f = -100;
  // Three entries are kept per row, and this test fills the third with the sum of the row's
  // weights.
  std::int32_t rowsums[3 * M] = {};
  std::int32_t acc[M];
  for (int r = 0; r < M; ++r) {
    acc[r] = 0;
    for (int k = 0; k < n; ++k) {
      acc[r] += W[r * n + k] * u[k];
      rowsums[3 * r + 2] += W[r * n + k];
    }
  }
  // Adding f times the weight sum replaces a second pass over the inputs. For row 0 the stored
  // product is 1600 and the weights sum to 6, so 1600 - 600 = 1000.
  fixp::offset_correct(acc, M, rowsums, f);
  for (int r = 0; r < M; ++r) {
    int want = 0;
    for (int k = 0; k < n; ++k) want += W[r * n + k] * (u[k] + f);
    EXPECT_EQ(acc[r], want) << r;
  }
}

}  // namespace
