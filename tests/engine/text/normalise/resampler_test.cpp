/*
 * Checks a fixed-point sample rate converter, from its filter prototypes through set-up to block
 * conversion. Set-up reduces both rates to whole kHz and then to an up/down ratio, and conversion
 * produces up samples for each complete group of down input samples. Input that does not fill a
 * group stays pending in the resampler, so the tests that call it repeatedly depend on the order
 * of the calls.
 */
#include "engine/text/normalise/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

// Gain of the filter at w radians per sample, with 32768 standing for 1.0. Measuring the phase
// from the centre tap lets the cosine sum alone give the response, which holds only for symmetric
// coefficients; for n = 17 the centre is 8.
double amplitude(const std::int16_t* h, int n, double w) {
  const double centre = (n - 1) / 2.0;
  double sum = 0;
  for (int k = 0; k < n; ++k) sum += h[k] * std::cos(w * (k - centre));
  return sum / 32768.0;
}

TEST(Resampler, PrototypesAreSymmetricUnityGainLowPassFilters) {
  for (int row = 0; row < 12; ++row) {
    const int n = resampler_prototype_length(row);
    const std::int16_t* h = resampler_prototype(row);
    ASSERT_NE(h, nullptr);
    long sum = 0;
    for (int k = 0; k < n; ++k) {
      sum += h[k];
      EXPECT_EQ(h[k], h[n - 1 - k]) << "row " << row << " coefficient " << k;
    }
    EXPECT_NEAR(sum, 32768, 10) << "row " << row;
    // The gain should be one half at 0.96 of pi divided by the row's bound. For a bound of 2 that
    // is 0.48 pi, with the pass band probed at 0.24 pi and the stop band at 0.768 pi.
    const double half = 0.96 * pi / resampler_prototype_bound(row);
    EXPECT_NEAR(amplitude(h, n, half), 0.5, 0.03) << "row " << row;
    EXPECT_GT(amplitude(h, n, half * 0.5), 0.9) << "row " << row;  // pass band
    EXPECT_LT(std::fabs(amplitude(h, n, half * 1.6)), 0.1) << "row " << row;  // stop band
  }
  EXPECT_EQ(resampler_prototype_length(5), 97);
  EXPECT_EQ(resampler_prototype_length(6), 73);
  EXPECT_EQ(resampler_prototype(0)[8], 15722);
}

std::vector<int> convert_blocks(resampler& r, int calls, int size) {
  std::vector<std::int16_t> in(static_cast<std::size_t>(size), 1000);
  std::vector<std::int16_t> out(4096);
  std::vector<int> made;
  for (int c = 0; c < calls; ++c) made.push_back(resampler_convert(nullptr, &r, in.data(), out.data(), size));
  return made;
}

TEST(Resampler, SetUpAndBlockSizes) {
  resampler r{};
  ASSERT_TRUE(resampler_init(nullptr, &r, 16000, 8000));
  EXPECT_EQ(r.up, 1);
  EXPECT_EQ(r.down, 2);
  EXPECT_EQ(r.filter_length, 17);
  EXPECT_EQ(r.taps, 17);
  EXPECT_EQ(r.history_size, 37);
  EXPECT_EQ(convert_blocks(r, 3, 512), (std::vector<int>{256, 256, 256}));

  ASSERT_TRUE(resampler_init(nullptr, &r, 16000, 44100));
  EXPECT_EQ(r.input_khz, 16);
  EXPECT_EQ(r.output_khz, 44);
  EXPECT_EQ(r.up, 11);
  EXPECT_EQ(r.down, 4);
  EXPECT_EQ(r.ratio_class, 11);
  EXPECT_EQ(r.filter_length, 111);
  EXPECT_EQ(r.taps, 11);
  EXPECT_EQ(r.gain, 11);
  // The steps add up to 4, the value of down: a cycle of 11 outputs moves 4 samples through the
  // input. A block of 512 is thus 128 cycles, or 1408 outputs.
  EXPECT_EQ(std::vector<int>(r.steps, r.steps + 11), (std::vector<int>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1}));
  EXPECT_EQ(convert_blocks(r, 2, 512), (std::vector<int>{1408, 1408}));
  EXPECT_EQ(r.input_total, 1024);
  EXPECT_EQ(r.output_total, 2816);

  ASSERT_TRUE(resampler_init(nullptr, &r, 22050, 16000));
  EXPECT_EQ(r.up, 8);
  EXPECT_EQ(r.down, 11);
  EXPECT_EQ(r.taps, 14);
  // The remainder carries over: 512 is 46 groups of 11 with 6 left, then 518 is 47 groups with 1
  // left, then 513 is 46 groups again. At 8 outputs a group this gives 368, 376, 368.
  EXPECT_EQ(convert_blocks(r, 3, 512), (std::vector<int>{368, 376, 368}));
}

TEST(Resampler, EqualRatesCopyAndRefusedPairs) {
  resampler r{};
  // Both rates come to 22 kHz, so they count as equal although they differ in Hz.
  ASSERT_TRUE(resampler_init(nullptr, &r, 22050, 22000));
  EXPECT_TRUE(resampler_identity(&r));
  const std::int16_t in[3] = {1, -2, 3};
  std::int16_t out[3] = {};
  EXPECT_EQ(resampler_convert(nullptr, &r, in, out, 3), 3);
  EXPECT_EQ(out[1], -2);
  EXPECT_EQ(resampler_convert(nullptr, &r, nullptr, out, 3), 0);
  EXPECT_EQ(resampler_convert(nullptr, &r, in, nullptr, 3), 0);

  EXPECT_FALSE(resampler_init(nullptr, &r, 400, 16000));  // 0 kHz
  EXPECT_TRUE(resampler_identity(&r));
  EXPECT_FALSE(resampler_init(nullptr, &r, 7000, 16000));  // not an accepted rate
  EXPECT_TRUE(resampler_identity(&r));
}

TEST(Resampler, EveryPairOfTheAcceptedRatesFitsTheStores) {
  const std::uint16_t rates[] = {6000, 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
  int largest_history = 0, most_coefficients = 0, most_phases = 0;
  for (auto a : rates)
    for (auto b : rates) {
      resampler r{};
      ASSERT_TRUE(resampler_init(nullptr, &r, a, b)) << a << " -> " << b;
      if (resampler_identity(&r)) continue;
      largest_history = std::max(largest_history, r.history_size);
      most_coefficients = std::max(most_coefficients, r.up * r.taps);
      most_phases = std::max(most_phases, r.up);
      // A block converts without touching anything beyond the stated room.
      std::vector<std::int16_t> in(512, 300);
      // The one sample beyond the expected output is a guard that must keep its 0x7777.
      std::vector<std::int16_t> out(static_cast<std::size_t>(r.up * ((r.pending + 512) / r.down)) + 1, 0x7777);
      const int made = resampler_convert(nullptr, &r, in.data(), out.data(), 512);
      EXPECT_EQ(made, r.up * (512 / r.down)) << a << " -> " << b;
      EXPECT_EQ(out.back(), 0x7777);
    }
  EXPECT_EQ(largest_history, 209);
  EXPECT_EQ(most_coefficients, 288);
  // 48 phases arise where the kHz values share no factor, as from 11 to 48. Accepting another rate
  // can raise these three maxima.
  EXPECT_EQ(most_phases, 48);
}

TEST(Resampler, ShortCallIsKeptAndFullScaleIsClamped) {
  resampler r{};
  ASSERT_TRUE(resampler_init(nullptr, &r, 22050, 16000));  // M 11
  std::vector<std::int16_t> in(20, 32767);
  std::vector<std::int16_t> out(64);
  EXPECT_EQ(resampler_convert(nullptr, &r, in.data(), out.data(), 6), 0);
  EXPECT_EQ(r.pending, 6);
  EXPECT_EQ(resampler_convert(nullptr, &r, in.data(), out.data(), 4), 0);
  EXPECT_EQ(r.pending, 10);
  EXPECT_EQ(resampler_convert(nullptr, &r, in.data(), out.data(), 1), 8);  // 11 samples: one cycle
  EXPECT_EQ(r.pending, 0);

  // A full-scale step overshoots the filter's ripple and is written as full scale.
  ASSERT_TRUE(resampler_init(nullptr, &r, 16000, 8000));
  std::vector<std::int16_t> step(512, 32767);
  for (int k = 0; k < 64; ++k) step[static_cast<std::size_t>(k)] = -32768;
  std::vector<std::int16_t> result(256);
  ASSERT_EQ(resampler_convert(nullptr, &r, step.data(), result.data(), 512), 256);
  // Both limits must appear, since an overshoot stored without clamping would wrap to the opposite
  // sign.
  bool top = false, bottom = false;
  for (auto v : result) {
    top = top || v == 32767;
    bottom = bottom || v == -32768;
  }
  EXPECT_TRUE(top);
  EXPECT_TRUE(bottom);
}

}  // namespace
