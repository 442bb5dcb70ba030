// The fixed-point pitch tracker on an espeak-ng pitch sweep (list tonal_pitch: one sentence at
// four prosody pitches and a higher voice): on the frames a double-precision autocorrelation
// written here finds clearly voiced, the tracker's smoothed frequency lies within 10 % of it, and
// the sweep's medians rise with the pitch asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/quality/fixed/tonal_pitch.h"
#include "tests/engine/quality/testutil/reference_f0.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "engine/quality/tonal_pool.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace {

TEST(TonalPitchSpeech, SweepIsTrackedWithinTenPercentOnVoicedFrames) {
  const auto list = espeak_fixture::read_list("tonal_pitch");
  ASSERT_EQ(list.size(), 5u) << "the build's espeak-ng list tonal_pitch";
  tonal_testutil::PoolUser user;
  TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
  tonal::pool* p = nullptr;
  ASSERT_EQ(tonal::pool_create(&p, &d, 0), 0);
  std::vector<double> medians;
  for (const auto& rec : list) {
    ASSERT_GT(rec.samples.size(), 16000u) << rec.name;
    ASSERT_LT(rec.samples.size(), 500u * 160) << rec.name;  // the tracker's rings hold 512 frames
    tonal::pitch_model* m = nullptr;
    tonal::pitch_instance* t = nullptr;
    ASSERT_EQ(tonal::pitch_model_create(p, "pitch_sourcerate=625", &m), 0);
    ASSERT_EQ(tonal::pitch_instance_create(m, &t), 0);
    ASSERT_EQ(tonal::pitch_start(t), 0);
    ASSERT_EQ(tonal::pitch_write(t, rec.samples.data(), static_cast<int32_t>(rec.samples.size() * 2), 2), 0);
    int voiced = 0, close = 0;
    std::vector<double> tracked;
    for (int i = 0; i < t->smoothed; ++i) {
      const double ref = tonal_testutil::reference_f0(rec.samples, static_cast<size_t>(i) * 160);
      if (ref <= 0) continue;
      const double got = t->smooth_freq[i % tonal::pitch_frame_ring];
      ++voiced;
      if (std::abs(got - ref) <= 0.1 * ref) ++close;
      tracked.push_back(got);
    }
    ASSERT_GT(voiced, 50) << rec.name;
    std::printf("%s: %d voiced frames, %d within 10 %%\n", rec.name.c_str(), voiced, close);
    EXPECT_GE(close, 0.9 * voiced) << rec.name;
    std::nth_element(tracked.begin(), tracked.begin() + static_cast<long>(tracked.size() / 2), tracked.end());
    medians.push_back(tracked[tracked.size() / 2]);
    tonal::pitch_instance_destroy(t);
    tonal::pitch_model_destroy(m);
  }
  // sweep_m40, sweep_p0, sweep_p50, sweep_p100 rise; sweep_f3 (a higher voice) lies above sweep_p0.
  EXPECT_LT(medians[0], medians[1]);
  EXPECT_LT(medians[1], medians[2]);
  EXPECT_LT(medians[2], medians[3]);
  EXPECT_GT(medians[4], medians[1]);
  tonal::pool_destroy(p);
}

}  // namespace
