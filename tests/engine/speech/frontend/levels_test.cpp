// Level accumulators and the frame amplitude.
#include "engine/speech/frontend/levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(FrameAmplitude, Patterns) {
  struct row {
    const char* what;
    std::int16_t (*at)(int);
    std::int32_t want;
  };
  // A constant level counts for nothing; what is measured is the distance from the mean, cut to an
  // integer. 0 and 3 lie 1.5 from their mean and give 1; full scale lies 32767.5 away and gives
  // 32767, which still fits.
  for (const row& r : {row{"silence", [](int) -> std::int16_t { return 0; }, 0},
                       row{"constant 1000", [](int) -> std::int16_t { return 1000; }, 0},
                       row{"alternating +-1000", [](int i) -> std::int16_t { return i % 2 ? -1000 : 1000; }, 1000},
                       row{"0 and 3 alternating", [](int i) -> std::int16_t { return i % 2 ? 3 : 0; }, 1},
                       row{"full scale", [](int i) -> std::int16_t { return i % 2 ? -32768 : 32767; }, 32767}}) {
    std::vector<std::int16_t> f(400);
    for (int i = 0; i < 400; ++i) f[i] = r.at(i);
    EXPECT_EQ(vad_ns::frame_amplitude(f.data()), r.want) << r.what;
  }
}

TEST(LevelMeter, RunningMeanAndPower) {
  vad_ns::level_meter m;
  const std::int16_t a[4] = {1, 3, 1, 3};
  EXPECT_DOUBLE_EQ(m.level_mean(a, 8), 2.0);
  EXPECT_DOUBLE_EQ(m.level_power(a, 8, 2.0, false), 1.0);
  // The same four samples are added a second time: the sum of squares is 8 over 8 samples, so the
  // power is still 1.
  EXPECT_DOUBLE_EQ(m.level_power(a, 8, 2.0, true), 0.0);  // 10 log10(1): the sums keep running
  const std::int16_t b[2] = {10, 10};
  // Sizes are in bytes, so 4 means two samples. The mean covers both arrays: (8 + 20) / 6.
  EXPECT_DOUBLE_EQ(m.level_mean(b, 4), 28.0 / 6.0);
  vad_ns::level_meter f;
  EXPECT_DOUBLE_EQ(f.level_power_floored(a, 8, 2.0, true), 10 * std::log10(1.0 + 500000.0));
  // No samples gives 0 and not a division by zero.
  EXPECT_DOUBLE_EQ(vad_ns::level_meter{}.level_mean(a, 0), 0.0);
}

}  // namespace
