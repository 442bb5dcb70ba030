// The fixed-point cepstral analysis against double-precision references written here from the
// analysis's rules: the stored tables, the transform and helpers, and whole frames.
#include "engine/quality/fixed/tonal_cepstra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "engine/quality/fixed/tonal_fixed_tables.h"
#include "tests/engine/quality/testutil/cepstra_reference.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "engine/quality/tonal_pool.h"

namespace tonal_cepstra_test {

using cep_ref::kPi;

// Checks the fixed-point analysis from the bottom up: stored tables against the formulas they
// follow, then the logarithm, roots, reciprocal and transform, then whole frames. The expected
// values are computed in double precision, partly here and partly by cep_ref. The frame tests take
// their memory from a pool held by this struct, which creates it on construction and destroys it
// at the end of the test, so each cepstra is released while the pool still exists. Results are
// integers with a fixed number of fraction bits and are divided by that power of two before
// comparing.
struct PoolHolder {
  tonal_testutil::PoolUser user;
  tonal::pool* p = nullptr;
  PoolHolder() {
    TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
    EXPECT_EQ(tonal::pool_create(&p, &d, 0), 0);
  }
  ~PoolHolder() { tonal::pool_destroy(p); }
};

TEST(TonalFixedTables, WindowsFollowTheirRules) {
  struct Case {
    const int16_t* table;
    int n;
    bool alt;
  } cases[] = {{tonal::fixed_window160, 160, false}, {tonal::fixed_window200, 200, false},
               {tonal::fixed_window320, 320, false}, {tonal::fixed_window400, 400, false},
               {tonal::fixed_window200_alt, 200, true}, {tonal::fixed_window400_alt, 400, true}};
  for (const auto& c : cases) {
    // The first entry stands outside the formula, which would give 32768 * 0.08, about 2621, so
    // the loop starts at 1.
    EXPECT_EQ(c.table[0], 79) << c.n;
    for (int i = 1; i < c.n; ++i) {
      // The cap matters at the peak: sample 199 of the 400 window comes to about 32767.5, which
      // rounds to 32768 and would not fit 16 bits. The alternative 400 window differs by rounding
      // down, and the alternative 200 window takes every second sample of the 400 curve, hence 4
      // pi over 399.
      double want;
      if (!c.alt)
        want = std::min(32767.0, std::round(32768 * (0.54 - 0.46 * std::cos(2 * kPi * i / (c.n - 1)))));
      else if (c.n == 400)
        want = std::min(32767.0, std::floor(32768 * (0.54 - 0.46 * std::cos(2 * kPi * i / 399))));
      else
        want = std::min(32767.0, std::round(32768 * (0.54 - 0.46 * std::cos(4 * kPi * i / 399))));
      ASSERT_EQ(c.table[i], want) << c.n << (c.alt ? " alt " : " ") << i;
    }
  }
  // The alternative 200-sample window peaks at sample 100 and is not symmetric.
  EXPECT_EQ(tonal::fixed_window200_alt[100], 32767);
  // Entry 1 is sample 2 of the 400 curve and entry 199 is sample 398, which mirrors sample 1, so
  // the two ends differ.
  EXPECT_NE(tonal::fixed_window200_alt[1], tonal::fixed_window200_alt[199]);
}

TEST(TonalFixedTables, ScalarTablesFollowTheirRules) {
  for (int k = 0; k < 1024; ++k) ASSERT_EQ(tonal::fixed_log_table[k], std::lround(32768 * std::log(1 + k / 1024.0))) << k;
  for (int k = 0; k < 256; ++k) ASSERT_EQ(tonal::fixed_sqrt_table[k], std::lround(16384 * std::sqrt(1 + k / 256.0))) << k;
  for (int k = 0; k < 512; ++k) {
    // Scaled by 32767, not 32768, so that a cosine of exactly 1 still fits a signed 16-bit value.
    ASSERT_EQ(tonal::fixed_twiddle_cos[k], std::lround(32767 * std::cos(2 * kPi * k / 1024))) << k;
    ASSERT_EQ(tonal::fixed_twiddle_nsin[k], std::lround(-32767 * std::sin(2 * kPi * k / 1024))) << k;
    // Reverses the nine bits of k: 1 becomes 256, and 6 (bits 1 and 2) becomes 192 (bits 7 and 6).
    int r = 0;
    for (int b = 0; b < 9; ++b) r |= ((k >> b) & 1) << (8 - b);
    ASSERT_EQ(tonal::fixed_bitrev512[k], r) << k;
  }
  const double type1[12] = {0.0369, 0.0872, 0.1545, 0.2434, 0.3594, 0.5095,
                            0.7024, 0.9483, 1.2604, 1.6544, 2.1498, 2.7709};
  for (int i = 1; i <= 12; ++i)
    for (int j = 0; j < 24; ++j) {
      // The cosine transform over 24 channels at their half-sample points, with the orthonormal
      // factor sqrt(2/24), about 0.289.
      const double basis = std::sqrt(2.0 / 24) * std::cos(kPi * i * (j + 0.5) / 24);
      // The lifter is folded into the table. Its weight reaches 12 at i = 11, so the factor 0.25
      // holds the entries under 32768 * 0.25 * 12 * 0.289, about 28400; without it they would pass
      // 32767. The second table needs no such factor, its largest weight being 2.7709.
      ASSERT_EQ(tonal::fixed_dct[0][i - 1][j], std::lround(32768 * 0.25 * (1 + 11 * std::sin(kPi * i / 22)) * basis)) << i << "," << j;
      ASSERT_EQ(tonal::fixed_dct[1][i - 1][j], std::lround(32768 * type1[i - 1] * basis)) << i << "," << j;
    }
}

TEST(TonalFixedTables, PlpTablesFollowTheirRules) {
  for (int band = 0; band < 4; ++band)
    for (int warp = 0; warp < 25; ++warp) {
      // The 24 channel centres with one edge on each side, which is why channel c reads centre[c +
      // 1].
      double centre[26];
      // A warp index w means the factor 0.88 + 0.01 w, from 0.88 at 0 to 1.12 at 24. Index 12
      // passes 1.0 itself, since the rounded sum might miss it by a bit and count as warped.
      cep_ref::centres_of(band, warp == 12 ? 1.0 : 0.88 + 0.01 * warp, centre);
      for (int c = 0; c < 24; ++c) {
        // Turns a mel value back into hertz: 1000 mel gives about 1000 Hz.
        const double hz = 700 * (std::exp(centre[c + 1] / 1127) - 1);
        ASSERT_NEAR(tonal::fixed_plp_loudness[warp][band][c], std::ldexp(cep_ref::equal_loudness(hz), 30), 1)
            << band << "/" << warp << "/" << c;
      }
    }
  // The two end points of the 26 count half, so row 0 holds 8192 at both ends and 16384 between.
  for (int k = 0; k < 13; ++k)
    for (int j = 0; j < 26; ++j)
      ASSERT_EQ(tonal::fixed_plp_cosine[k][j], std::lround(16384 * ((j == 0 || j == 25) ? 0.5 : 1.0) * std::cos(kPi * k * j / 25)))
          << k << "," << j;
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(tonal::fixed_plp_weight[0][i - 1], std::lround(4096 * (1 + 11 * std::sin(kPi * i / 22))));
  EXPECT_EQ(tonal::fixed_plp_weight[1][0], std::lround(4096 * 16 * 0.0369));
  EXPECT_EQ(tonal::fixed_plp_weight[0][12], 4096);
  EXPECT_EQ(tonal::fixed_plp_weight[1][12], 512);
  // The range includes k = 256, so the last entry is the cube root of 2, about 41285, the same
  // value as fixed_cbrt_factor[1] below.
  for (int k = 0; k <= 256; ++k) ASSERT_EQ(tonal::fixed_cbrt_table[k], std::lround(32768 * std::cbrt(1 + k / 256.0))) << k;
  EXPECT_EQ(tonal::fixed_cbrt_factor[1], std::lround(32768 * std::cbrt(2.0)));
  for (uint64_t v : {uint64_t{1}, uint64_t{2}, uint64_t{7}, uint64_t{1000}, uint64_t{123456789}, uint64_t{1} << 40,
                     ~uint64_t{0}}) {
    // The second argument is the number of fraction bits in the result: for v = 1000 the result is
    // near 10 * 256 = 2560. The tolerance is a relative error plus one step of 1/256, which
    // carries the small values.
    const double want = std::cbrt(static_cast<double>(v));
    EXPECT_NEAR(tonal::fixed_cbrt(v, 8) / 256.0, want, want * 3e-5 + 1.0 / 256) << v;
  }
  EXPECT_EQ(tonal::fixed_cbrt(0, 8), 0u);
}

// Every row against the bank rule; warp index 12 is the unwarped bank (the reference does not warp
// it), and bins outside the band get channel 25 with weight 0.
TEST(TonalFixedTables, FilterBankRowsFollowTheRule) {
  for (int band = 0; band < 4; ++band)
    for (int warp = 0; warp < 25; ++warp) {
      const auto row = cep_ref::bank_row(warp, band, warp == 12 ? 1.0 : 0.88 + 0.01 * warp);
      // Bin 0 has no place in the stored rows, so bin k sits at index k - 1. Channels must match
      // exactly; weights may be one step off.
      for (size_t k = 1; k < row.size(); ++k) {
        ASSERT_EQ(tonal::fixed_bank_channel[warp][band][k - 1], row[k].channel) << band << "/" << warp << "/" << k;
        ASSERT_NEAR(tonal::fixed_bank_weight[warp][band][k - 1], row[k].weight, 1) << band << "/" << warp << "/" << k;
      }
    }
  // Band 1 (300 ... 3400 Hz at 8000 Hz, N = 256): bins 1 ... 10 and 109 ... 127 lie outside.
  EXPECT_EQ(tonal::fixed_bank_channel[12][1][9], 25);
  EXPECT_NE(tonal::fixed_bank_channel[12][1][10], 25);
  EXPECT_NE(tonal::fixed_bank_channel[12][1][107], 25);
  EXPECT_EQ(tonal::fixed_bank_channel[12][1][108], 25);
}

TEST(TonalFixedHelpers, LogSqrtAndReciprocalStayWithinTheirSteps) {
  for (uint64_t v : {uint64_t{1}, uint64_t{2}, uint64_t{3}, uint64_t{1000}, uint64_t{32768}, uint64_t{123456789},
                     uint64_t{1} << 40, (uint64_t{1} << 62) + 12345}) {
    EXPECT_NEAR(tonal::fixed_ln_q22(v) / 4194304.0, std::log(static_cast<double>(v)), 2e-5) << v;
  }
  // Zero has no logarithm and gives 0, which is also the logarithm of 1, so a caller cannot tell
  // the two apart by the result.
  EXPECT_EQ(tonal::fixed_ln_q22(0), 0);
  for (uint32_t v : {1u, 2u, 3u, 5u, 255u, 256u, 1000u, 65535u, 1u << 20, 123456789u, 0xFFFFFFFFu}) {
    const double want = std::sqrt(static_cast<double>(v));
    // The relative part covers large inputs and the half step the rounding of small ones: at 65535
    // the root is about 256 and may be off by 1.5.
    EXPECT_NEAR(tonal::fixed_sqrt(v), want, want / 256 + 0.5) << v;
    EXPECT_NEAR(tonal::fixed_sqrt(v, 8) / 256.0, want, want / 256 + 1.0 / 256) << v;
  }
  EXPECT_EQ(tonal::fixed_sqrt(0), 0u);
  for (int32_t v : {1 << 23, (1 << 23) + 1, 12345678, (1 << 24) - 1}) {
    // The result is 2^46 / v, so v = 2^23 gives about 2^23, and the top of the range about half
    // that.
    EXPECT_NEAR(tonal::fixed_reciprocal24(v), std::ldexp(1.0, 46) / v, std::ldexp(1.0, 46) / v * 1e-5) << v;
  }
  // Inputs must lie from 2^23 to 2^24 - 1; one step outside on either side gives 0.
  EXPECT_EQ(tonal::fixed_reciprocal24((1 << 23) - 1), 0);
  EXPECT_EQ(tonal::fixed_reciprocal24(1 << 24), 0);
}

// Random input at three levels (the transform normalises its own input): every bin within
// 3e-4 of the largest, the 16-bit spectrum's step.
TEST(TonalFixedFft, BinsTimesTheExponentMatchTheDft) {
  std::mt19937 rng(7);
  for (int n : {256, 512, 1024}) {
    for (int amp : {3, 1000, 1 << 30}) {
      std::uniform_int_distribution<int32_t> d(-amp, amp);
      std::vector<int32_t> x(n);
      for (auto& v : x) v = d(rng);
      // Real input needs just bins 0 to n/2, the rest being their mirror image.
      std::vector<int16_t> re(n / 2 + 1), im(n / 2 + 1);
      std::vector<int32_t> work(n);
      int32_t e = 0;
      ASSERT_EQ(tonal::fixed_real_fft(x.data(), n, work.data(), re.data(), im.data(), &e), 0);
      const auto ref = cep_ref::dft(std::vector<double>(x.begin(), x.end()), n);
      // The bins share one exponent, so a small bin is no finer than the largest allows. The error
      // is therefore measured against the peak, not against each bin.
      double peak = 0;
      for (const auto& b : ref) peak = std::max(peak, std::abs(b));
      for (int k = 0; k <= n / 2; ++k) {
        // A bin's true value is its 16-bit part times 2^e.
        const std::complex<double> got(std::ldexp(re[k], e), std::ldexp(im[k], e));
        ASSERT_LT(std::abs(got - ref[k]), peak * 3e-4) << n << " amp " << amp << " bin " << k;
      }
    }
  }
  std::vector<int32_t> x(300, 1);
  std::vector<int16_t> re(151), im(151);
  int32_t e = 0;
  // A length of 300 is refused with code 3. The input doubles as the work area, as no output is
  // read.
  EXPECT_EQ(tonal::fixed_real_fft(x.data(), 300, x.data(), re.data(), im.data(), &e), 3);
}

TEST(TonalCepstra, PrepareRefusesWhatHasNoTables) {
  // Bands 0 and 1 go with 8000 Hz, 2 and 3 with 16000 Hz, and warps run from 0 to 24. At 8000 Hz
  // the transform has 256 points, so a window of 320 is refused although a table of that length
  // exists.
  struct Case {
    const char* name;
    int32_t rate, window;
    uint8_t band, warp, lifter, plp;
    int32_t code;
  } cases[] = {
      {"8000 Hz, 25 ms", 8000, 200, 0, 12, 0, 0, 0},
      {"16000 Hz, 25 ms", 16000, 400, 3, 0, 1, 0, 0},
      {"8000 Hz, 20 ms", 8000, 160, 1, 24, 0, 0, 0},
      {"11025 Hz", 11025, 200, 0, 12, 0, 0, 3},
      {"window without a table", 8000, 240, 0, 12, 0, 0, 3},
      {"window longer than the transform", 8000, 320, 0, 12, 0, 0, 3},
      {"band 4", 16000, 400, 4, 12, 0, 0, 3},
      {"16000 Hz band at 8000 Hz", 8000, 200, 2, 12, 0, 0, 3},
      {"8000 Hz band at 16000 Hz", 16000, 400, 1, 12, 0, 0, 3},
      {"warp 25", 8000, 200, 0, 25, 0, 0, 3},
      {"lifter 2", 8000, 200, 0, 12, 2, 0, 3},
      {"plp", 8000, 200, 0, 12, 0, 1, 0},
  };
  PoolHolder ph;
  for (const auto& c : cases) {
    tonal::cepstra_settings s;
    s.sample_rate = c.rate, s.window_samples = c.window, s.band = c.band, s.warp = c.warp, s.lifter = c.lifter, s.plp = c.plp;
    tonal::cepstra cep;
    EXPECT_EQ(tonal::cepstra_prepare(&cep, s, ph.p), c.code) << c.name;
    // Release also runs after a refused prepare, so it must accept a cepstra that was never made
    // ready.
    tonal::cepstra_release(&cep, ph.p);
  }
  // Without memory: 7, and nothing is kept.
  ph.user.fail_allocate = true;
  tonal::cepstra cep;
  // The default settings are valid in themselves, otherwise the code would be 3 and not 7.
  EXPECT_EQ(tonal::cepstra_prepare(&cep, tonal::cepstra_settings{}, ph.p), 7);
  EXPECT_EQ(cep.work, nullptr);
}

TEST(TonalCepstra, ZeroWindowWithEnergyGivesTheLogOfOneOver32768) {
  PoolHolder ph;
  for (int rate : {8000, 16000}) {
    tonal::cepstra_settings s;
    s.sample_rate = rate, s.window_samples = rate / 40, s.band = rate == 8000 ? 0 : 2, s.energy = 1;
    tonal::cepstra cep;
    ASSERT_EQ(tonal::cepstra_prepare(&cep, s, ph.p), 0);
    std::vector<int16_t> zeros(s.window_samples, 0);
    int32_t out[13];
    tonal::cepstra_analyse(&cep, zeros.data(), out);
    // Silence gives a finite floor instead of the logarithm of zero: ln(1/32768) is about -10.397,
    // or -10902262 with 20 fraction bits, met within two steps.
    EXPECT_NEAR(out[12], std::log(1.0 / 32768) * 1048576, 2) << rate;
    tonal::cepstra_release(&cep, ph.p);
  }
}

// Whole frames of tones (with a little noise) against the double-precision analysis: log filter
// outputs, unliftered cepstra, c0 and log energy within 0.05 in natural units, on every band, warps, both spectra, and the
// alternative tables (band 0 exchanges the neighbouring channels' weights).
TEST(TonalCepstra, TonesMatchTheDoublePrecisionAnalysis) {
  struct Case {
    const char* name;
    int rate, band, warp, alt, energy, power;
    double hz, amp;
  } cases[] = {
      {"8000 band 0, 440 Hz", 8000, 0, 12, 0, 0, 1, 440, 8000},
      {"8000 band 0, 1800 Hz quiet", 8000, 0, 12, 0, 1, 1, 1800, 150},
      {"8000 band 1, warp 0.90, 3000 Hz", 8000, 1, 2, 0, 1, 1, 3000, 12000},
      {"8000 band 0, magnitude", 8000, 0, 12, 0, 0, 0, 700, 5000},
      {"8000 band 0, alternative tables", 8000, 0, 12, 1, 0, 1, 950, 6000},
      {"16000 band 2, 250 Hz", 16000, 2, 12, 0, 0, 1, 250, 20000},
      {"16000 band 3, warp 1.12, 5000 Hz", 16000, 3, 24, 0, 1, 1, 5000, 3000},
      {"16000 band 2, alternative 400 window", 16000, 2, 17, 1, 1, 0, 1200, 9000},
  };
  PoolHolder ph;
  // One generator runs through the cases, so adding or moving a case changes the noise of those
  // after it.
  std::mt19937 rng(11);
  for (const auto& c : cases) {
    tonal::cepstra_settings s;
    s.sample_rate = c.rate, s.window_samples = c.rate / 40, s.band = static_cast<uint8_t>(c.band);
    s.warp = static_cast<uint8_t>(c.warp), s.alt_tables = static_cast<uint8_t>(c.alt);
    s.energy = static_cast<uint8_t>(c.energy), s.power = static_cast<uint8_t>(c.power);
    tonal::cepstra cep;
    ASSERT_EQ(tonal::cepstra_prepare(&cep, s, ph.p), 0) << c.name;
    // The noise grows with the tone, from a spread of 2.75 at amplitude 150 to 102 at 20000. It
    // puts some energy into channels far from the tone, where the logarithm of almost nothing
    // would magnify rounding.
    std::normal_distribution<double> noise(0, 2 + c.amp / 200);
    std::vector<int16_t> x(s.window_samples);
    for (size_t i = 0; i < x.size(); ++i)
      x[i] = static_cast<int16_t>(std::lround(c.amp * std::sin(2 * kPi * c.hz * i / c.rate + 0.3) + noise(rng)));
    int32_t out[13];
    tonal::cepstra_analyse(&cep, x.data(), out);
    const auto ref = cep_ref::analyse(x, c.rate, c.band, c.warp, c.alt != 0, c.energy != 0, c.power != 0);
    for (int j = 0; j < 24; ++j) EXPECT_NEAR(cep.log_bank[j] / 4194304.0, ref.log_bank[j], 0.05) << c.name << " channel " << j;
    // The cepstra compared without their lifter 1 + 11 sin(pi i / 22).
    for (int i = 0; i < 12; ++i) {
      const double lifter = 1 + 11 * std::sin(kPi * (i + 1) / 22);
      // Undoing the lifter gives the twelve coefficients the same tolerance, although c11 is
      // stored 12 times larger.
      EXPECT_NEAR(out[i] / 4194304.0 / lifter, ref.out[i] / lifter, 0.05) << c.name << " c" << i + 1;
    }
    EXPECT_NEAR(out[12] / 1048576.0, ref.out[12], 0.05) << c.name << " 13th";
    tonal::cepstra_release(&cep, ph.p);
  }
}

// PLP frames of tone pairs in noise against the double-precision PLP of the same frames: both
// lifter types, both spectra, warps and the four bands; the energy switch puts the log energy
// in the 13th place.
TEST(TonalCepstra, PlpFramesMatchTheDoublePrecisionAnalysis) {
  struct Case {
    const char* name;
    int rate, band, warp, lifter, power, energy;
    double hz, amp;
  } cases[] = {
      {"8000 band 0", 8000, 0, 12, 0, 1, 0, 500, 6000},
      {"8000 band 1, warp 0.92, magnitude", 8000, 1, 4, 0, 0, 0, 1300, 3000},
      {"8000 band 0, lifter 1, quiet", 8000, 0, 12, 1, 1, 0, 800, 200},
      {"16000 band 2", 16000, 2, 12, 0, 1, 0, 300, 15000},
      {"16000 band 3, warp 1.08, lifter 1", 16000, 3, 20, 1, 1, 0, 2500, 8000},
      {"16000 band 2, energy", 16000, 2, 12, 0, 1, 1, 700, 9000},
  };
  PoolHolder ph;
  std::mt19937 rng(5);
  for (const auto& c : cases) {
    tonal::cepstra_settings s;
    s.sample_rate = c.rate, s.window_samples = c.rate / 40, s.band = static_cast<uint8_t>(c.band);
    s.warp = static_cast<uint8_t>(c.warp), s.lifter = static_cast<uint8_t>(c.lifter), s.plp = 1;
    s.power = static_cast<uint8_t>(c.power), s.energy = static_cast<uint8_t>(c.energy);
    tonal::cepstra cep;
    ASSERT_EQ(tonal::cepstra_prepare(&cep, s, ph.p), 0) << c.name;
    std::normal_distribution<double> noise(0, 20 + c.amp / 20);
    std::vector<int16_t> x(s.window_samples);
    // The second tone, at 2.7 times the first and half as loud, stays below half the sample rate
    // in each case: 2500 Hz gives 6750 Hz at 16000 Hz. The loudest pair peaks at 22500 before
    // noise, leaving room within 16 bits.
    for (size_t i = 0; i < x.size(); ++i)
      x[i] = static_cast<int16_t>(std::lround(c.amp * std::sin(2 * kPi * c.hz * i / c.rate) +
                                              0.5 * c.amp * std::sin(2 * kPi * 2.7 * c.hz * i / c.rate + 1) + noise(rng)));
    int32_t out[13];
    tonal::cepstra_analyse(&cep, x.data(), out);
    const auto frame = cep_ref::analyse(x, c.rate, c.band, c.warp, false, c.energy != 0, c.power != 0);
    const auto ref = cep_ref::plp(frame, c.band, c.warp, c.lifter);
    for (int i = 0; i < 12; ++i) {
      // Lifter type 0 is divided out; type 1 is compared as it stands, with its weights still in
      // both sides.
      const double lifter = c.lifter == 0 ? 1 + 11 * std::sin(kPi * (i + 1) / 22) : 1.0;
      EXPECT_NEAR(out[i] / 4194304.0 / lifter, ref[i] / lifter, 0.05) << c.name << " c" << i + 1;
    }
    // With the energy switch on, the expected 13th value comes from the frame analysis rather than
    // from the PLP step.
    EXPECT_NEAR(out[12] / 1048576.0, c.energy ? frame.out[12] : ref[12], 0.05) << c.name << " 13th";
    tonal::cepstra_release(&cep, ph.p);
  }
}

}  // namespace tonal_cepstra_test
