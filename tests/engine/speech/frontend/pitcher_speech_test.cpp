// The pitch tracker on the build's espeak-ng pitch sweep (list tonal_pitch: one sentence at four
// prosody pitches and a higher voice): on frames an independent autocorrelation finds clearly
// voiced within the tracker's range, most tracked values lie within 10 % of it, and the sweep's
// voiced medians rise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tests/engine/quality/testutil/reference_f0.h"
#include "engine/speech/frontend/pitcher.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace {

TEST(PitcherSpeech, SweepIsTrackedAndItsMediansRise) {
  const auto list = espeak_fixture::read_list("tonal_pitch");
  ASSERT_EQ(list.size(), 5u) << "the build's espeak-ng list tonal_pitch";
  std::vector<double> medians;
  for (const auto& rec : list) {
    mfcc_ns::pitcher t;
    for (std::size_t i = 0; i + 160 <= rec.samples.size(); i += 160) t.append_data(&rec.samples[i], nullptr);
    t.append_finished();
    int n = 0;
    t.find_path(&n);
    std::vector<float> values(static_cast<std::size_t>(n));
    ASSERT_EQ(t.get_pitch(0, n, values.data()), 0);
    int voiced = 0, close = 0;
    std::vector<double> tracked;
    for (int k = 0; k + 6 < n; ++k) {
      // Frame k's window is samples 160k .. 160k + 549: the reference looks at the same centre.
      const std::size_t centre = static_cast<std::size_t>(k) * 160 + 275;
      const double ref = centre >= 400 ? tonal_testutil::reference_f0(rec.samples, centre - 400) : 0;
      if (values[static_cast<std::size_t>(k)] > 0) tracked.push_back(values[static_cast<std::size_t>(k)]);
      // Below about 86.5 Hz (lags of 185 samples) the tracker finds nothing by design.
      if (ref <= 90.0) continue;
      ++voiced;
      if (std::fabs(values[static_cast<std::size_t>(k)] - ref) <= 0.1 * ref) ++close;
    }
    ASSERT_GT(voiced, 40) << rec.name;
    std::printf("%s: %d clearly voiced frames, %d within 10 %%\n", rec.name.c_str(), voiced, close);
    EXPECT_GE(close, 0.85 * voiced) << rec.name;
    ASSERT_FALSE(tracked.empty()) << rec.name;
    std::nth_element(tracked.begin(), tracked.begin() + static_cast<long>(tracked.size() / 2), tracked.end());
    medians.push_back(tracked[tracked.size() / 2]);
  }
  // sweep_m40, sweep_p0, sweep_p50, sweep_p100 rise; sweep_f3 (a higher voice) lies above sweep_p0.
  EXPECT_LT(medians[0], medians[1]);
  EXPECT_LT(medians[1], medians[2]);
  EXPECT_LT(medians[2], medians[3]);
  EXPECT_GT(medians[4], medians[1]);
}

}  // namespace
