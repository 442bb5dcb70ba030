// The floating-point front ends over an instance's transform plans: the MFCC front end (zero
// frames, a single frame, frames against the double-precision analysis, the regression's start
// and flush) and the pitch analyser (silence, a pulse train, the path's octave costs, output only
// at the finish below 51 frames).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/quality/float/tonal_mfcc.h"
#include "engine/quality/float/tonal_pitch_float.h"
#include "tests/engine/quality/testutil/float_reference.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "engine/quality/tonal_params.h"
#include "engine/quality/tonal_pool.h"
#include "engine/quality/tonal_signal.h"

namespace tonal_float_test {

// An instance's signal state for its plans and cosine table.
struct Spectral {
  tonal_testutil::PoolUser user;
  tonal::pool* p = nullptr;
  tonal::params prm;
  tonal::signal_state s;
  Spectral() {
    TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
    EXPECT_EQ(tonal::pool_create(&p, &d, 0), 0);
    tonal::params_defaults(&prm);
    EXPECT_EQ(tonal::signal_init(&s, p, prm), 0);
  }
  ~Spectral() {
    tonal::signal_release(&s, p);
    tonal::pool_destroy(p);
  }
};

struct Frames {
  std::vector<std::vector<float>> rows;
  static int32_t take(void* user, const float* v) {
    auto* f = static_cast<Frames*>(user);
    f->rows.emplace_back(v, v + 39);
    return 0;
  }
};

TEST(TonalFloatMfcc, ZeroFramesAndASingleFrame) {
  Spectral sp;
  Frames out;
  tonal::float_mfcc* m = nullptr;
  ASSERT_EQ(tonal::mfcc_create(sp.p, &sp.s.spectral, Frames::take, &out, &m), 0);
  // All zeros become +-1: after mean removal, pre-emphasis and window every channel is at least 1.
  const std::vector<int16_t> zeros(400, 0);
  ASSERT_EQ(tonal::mfcc_process(m, zeros.data()), 0);
  for (float b : m->bank) {
    EXPECT_TRUE(std::isfinite(b));
    EXPECT_GE(b, 0.0f);
  }
  const auto ref = float_ref::mfcc_statics(zeros.data());
  float statics[13];
  tonal::mfcc_statics(m, statics);
  for (int k = 0; k < 13; ++k) EXPECT_NEAR(statics[k], ref[static_cast<size_t>(k)], 1e-3) << k;
  // One frame and a flush: one output frame whose deltas and accelerations are 0.
  EXPECT_TRUE(out.rows.empty());
  ASSERT_EQ(tonal::mfcc_flush(m), 0);
  ASSERT_EQ(out.rows.size(), 1u);
  for (int k = 13; k < 39; ++k) EXPECT_EQ(out.rows[0][static_cast<size_t>(k)], 0.0f) << k;
  // The first output after the fifth input, then one per input.
  tonal::mfcc_reset(m);
  out.rows.clear();
  for (int k = 0; k < 7; ++k) {
    ASSERT_EQ(tonal::mfcc_process(m, zeros.data()), 0);
    EXPECT_EQ(out.rows.size(), static_cast<size_t>(std::max(0, k - 3))) << k;
  }
  tonal::mfcc_destroy(m);
}

// Tones in noise, frame by frame, against the double-precision analysis and regression.
TEST(TonalFloatMfcc, FramesMatchTheDoublePrecisionAnalysis) {
  Spectral sp;
  Frames out;
  tonal::float_mfcc* m = nullptr;
  ASSERT_EQ(tonal::mfcc_create(sp.p, &sp.s.spectral, Frames::take, &out, &m), 0);
  std::vector<int16_t> x(160 * 40 + 240);
  for (size_t i = 0; i < x.size(); ++i)
    x[i] = static_cast<int16_t>(std::lround(4000 * std::sin(0.07 * static_cast<double>(i)) * std::sin(0.0011 * static_cast<double>(i)) +
                                            300 * std::sin(1.3 * static_cast<double>(i)) + ((i * 7919) % 41) - 20));
  std::vector<std::vector<double>> statics;
  for (int t = 0; t < 40; ++t) {
    ASSERT_EQ(tonal::mfcc_process(m, x.data() + t * 160), 0);
    statics.push_back(float_ref::mfcc_statics(x.data() + t * 160));
  }
  ASSERT_EQ(tonal::mfcc_flush(m), 0);
  const auto ref = float_ref::regression(statics);
  ASSERT_EQ(out.rows.size(), 40u);
  for (size_t t = 0; t < 40; ++t)
    for (size_t k = 0; k < 39; ++k) ASSERT_NEAR(out.rows[t][k], ref[t][k], 2e-3 * std::max(1.0, std::fabs(ref[t][k]))) << t << "/" << k;
  tonal::mfcc_destroy(m);
}

struct Pitches {
  std::vector<std::vector<float>> rows;  // frequency, delta, acceleration, strength
  static int32_t take(void* user, const float* v) {
    static_cast<Pitches*>(user)->rows.emplace_back(v, v + 4);
    return 0;
  }
};

int32_t feed(tonal::float_pitch* f, const std::vector<int16_t>& x, int32_t* delivered_total) {
  *delivered_total = 0;
  for (size_t at = 0; at + 160 <= x.size(); at += 160) {
    int32_t d = 0;
    const int32_t rc = tonal::fpitch_process(f, x.data() + at, &d);
    if (rc != 0) return rc;
    *delivered_total += d;
  }
  return 0;
}

TEST(TonalFloatPitch, SilenceIsUnvoicedAndAPulseTrainIsFound) {
  Spectral sp;
  {
    Pitches out;
    tonal::float_pitch* f = nullptr;
    ASSERT_EQ(tonal::fpitch_create(sp.p, &sp.s.spectral, Pitches::take, &out, &f), 0);
    int32_t d = 0;
    ASSERT_EQ(feed(f, std::vector<int16_t>(16000, 0), &d), 0);
    ASSERT_GT(f->frames, 50);
    for (int i = 0; i < f->frames; ++i) {
      EXPECT_EQ(tonal::fpitch_frame(f, i)->intensity, 0) << i;
      EXPECT_EQ(tonal::fpitch_frame(f, i)->count, 1) << i;
    }
    ASSERT_EQ(tonal::fpitch_finish(f, &d), 0);
    for (const auto& r : out.rows) EXPECT_EQ(r[0], 0.0f);
    tonal::fpitch_destroy(f);
  }
  {
    // A 100 Hz pulse train (one period is 160 samples): a candidate near lag 160, strength near 1,
    // and a path that stays on it.
    Pitches out;
    tonal::float_pitch* f = nullptr;
    ASSERT_EQ(tonal::fpitch_create(sp.p, &sp.s.spectral, Pitches::take, &out, &f), 0);
    std::vector<int16_t> x(16000 * 2, 0);
    for (size_t i = 0; i < x.size(); i += 160) x[i] = 12000, x[i + 1] = 6000;
    int32_t d = 0;
    ASSERT_EQ(feed(f, x, &d), 0);
    int near = 0;
    for (int i = 0; i < f->frames; ++i) {
      const tonal::fpitch_record* r = tonal::fpitch_frame(f, i);
      for (int k = 1; k < r->count; ++k)
        if (std::fabs(16000 / r->c[k].freq - 160) < 1.5 && r->c[k].strength > 0.95) {
          ++near;
          break;
        }
    }
    EXPECT_EQ(near, f->frames);
    ASSERT_EQ(tonal::fpitch_finish(f, &d), 0);
    ASSERT_EQ(out.rows.size(), static_cast<size_t>(f->frames));
    for (size_t i = 0; i + tonal::fpitch_finish_frames < out.rows.size(); ++i) {
      EXPECT_NEAR(out.rows[i][0], 100, 1) << i;
      EXPECT_GT(out.rows[i][3], 0.95f) << i;
    }
    tonal::fpitch_destroy(f);
  }
}

// A frame whose 200 Hz candidate beats the 100 Hz track by less than the 0.7 of the two octave
// jumps stays on the track; by more, the path takes the jump.
TEST(TonalFloatPitch, SingleFrameOctaveJumpsCostTwiceTheirOctave) {
  for (double lead : {0.6, 0.8}) {
    std::vector<tonal::fpitch_record> recs(21);
    std::vector<tonal::fpitch_record*> ptr;
    for (int t = 0; t < 21; ++t) {
      tonal::fpitch_record& r = recs[static_cast<size_t>(t)];
      r = tonal::fpitch_record{};
      r.intensity = 1;
      r.count = 3;
      r.c[0] = {0, 0};
      r.c[1] = {100, t == 10 ? 0.3 : 0.9};
      r.c[2] = {200, t == 10 ? 0.3 + lead : 0.3};
      ptr.push_back(&r);
    }
    static double value[128][tonal::fpitch_max_candidates];
    static int32_t back[128][tonal::fpitch_max_candidates];
    tonal::fpitch_path(ptr.data(), 21, value, back);
    for (int t = 0; t < 21; ++t)
      EXPECT_EQ(recs[static_cast<size_t>(t)].chosen, t == 10 && lead > 0.71 ? 2 : 1) << lead << " frame " << t;
  }
}

TEST(TonalFloatPitch, FewerThan51FramesComeOutAtTheFinishOnly) {
  Spectral sp;
  Pitches out;
  tonal::float_pitch* f = nullptr;
  ASSERT_EQ(tonal::fpitch_create(sp.p, &sp.s.spectral, Pitches::take, &out, &f), 0);
  std::vector<int16_t> x(160 * 56, 0);
  for (size_t i = 0; i < x.size(); i += 160) x[i] = 9000;
  int32_t d = 0;
  ASSERT_EQ(feed(f, x, &d), 0);
  EXPECT_EQ(f->frames, 50);  // a frame needs 1100 samples in the ring
  EXPECT_EQ(d, 0);
  EXPECT_TRUE(out.rows.empty());
  ASSERT_EQ(tonal::fpitch_finish(f, &d), 0);
  EXPECT_EQ(d, 56);  // the six empty frames of the finish too
  EXPECT_EQ(out.rows.size(), 56u);
  // One more frame decides as it arrives.
  tonal::fpitch_reset(f);
  out.rows.clear();
  std::vector<int16_t> y(160 * 58, 0);
  for (size_t i = 0; i < y.size(); i += 160) y[i] = 9000;
  ASSERT_EQ(feed(f, y, &d), 0);
  EXPECT_EQ(f->frames, 52);
  EXPECT_EQ(d, 51);
  tonal::fpitch_destroy(f);
}

TEST(TonalFloatPitch, SincInterpolationIsExactOnSamplesAndSmoothBetween) {
  std::vector<double> y(200);
  for (int i = 0; i < 200; ++i) y[static_cast<size_t>(i)] = std::cos(0.05 * i);
  EXPECT_DOUBLE_EQ(tonal::fpitch_interpolate(y.data(), 200, 70.0), y[70]);
  EXPECT_NEAR(tonal::fpitch_interpolate(y.data(), 200, 70.4), std::cos(0.05 * 70.4), 1e-4);
  EXPECT_NEAR(tonal::fpitch_interpolate(y.data(), 200, 1.5), std::cos(0.05 * 1.5), 2e-3);    // depth 1: linear
  EXPECT_NEAR(tonal::fpitch_interpolate(y.data(), 200, 2.5), std::cos(0.05 * 2.5), 1e-4);    // depth 2: cubic
  EXPECT_NEAR(tonal::fpitch_interpolate(y.data(), 200, 0.3), y[0], 1e-12);                   // nearest
}

}  // namespace tonal_float_test
