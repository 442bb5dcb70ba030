// The pitch tracker: frame timing, candidates, the path search and the glue that turns values into
// (pitch, delta, acceleration) frames, on generated signals.
#include "engine/speech/frontend/pitcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "tests/engine/speech/frontend/testutil/signals.h"

namespace {

using mfcc_ns::pitch_front;
using mfcc_ns::pitcher;

// The tracker's values for the samples (fed in blocks of 160, a partial last block dropped), the
// six end frames included.
std::vector<float> track(const std::vector<std::int16_t>& s, pitcher* p = nullptr) {
  pitcher own;
  pitcher& t = p ? *p : own;
  for (std::size_t i = 0; i + 160 <= s.size(); i += 160) t.append_data(&s[i], nullptr);
  t.append_finished();
  int decided = 0;
  t.find_path(&decided);
  std::vector<float> out(static_cast<std::size_t>(decided));
  EXPECT_EQ(t.get_pitch(0, decided, out.data()), 0);
  return out;
}

std::vector<std::int16_t> periodic(double hz, double seconds, double (*shape)(double), double amp = 8000.0) {
  const int n = static_cast<int>(seconds * 16000);
  std::vector<std::int16_t> s(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(amp * shape(hz * i / 16000.0)));
  return s;
}
double saw(double phase) { return 2.0 * (phase - std::floor(phase)) - 1.0; }
double square(double phase) { return phase - std::floor(phase) < 0.5 ? 1.0 : -1.0; }

TEST(Pitcher, FrameCountsFollowTheAudio) {
  struct row {
    int samples;
    int analysed;
  };
  // A frame k covers samples 160k .. 160k + 549 and is analysed once sample 160k + 1099 is in.
  for (const row& r : {row{960, 0}, row{1100, 0}, row{1120, 1}, row{1280, 2}, row{16000, 94}}) {
    pitcher t;
    const auto s = speech_test::tone(200, r.samples / 16000.0);
    int appended = -1;
    for (std::size_t i = 0; i + 160 <= s.size(); i += 160) ASSERT_EQ(t.append_data(&s[i], &appended), 0);
    EXPECT_EQ(t.frames_appended(), r.analysed) << r.samples;
    const auto values = track({}, &t);
    ASSERT_EQ(values.size(), static_cast<std::size_t>(r.analysed + 6)) << r.samples;
    for (std::size_t i = values.size() - 6; i < values.size(); ++i) EXPECT_EQ(values[i], 0.0f) << r.samples;
  }
}

TEST(Pitcher, SilenceHasOnlyTheUnvoicedCandidate) {
  pitcher t;
  const std::vector<std::int16_t> zero(3200, 0);
  const auto values = track(zero, &t);
  ASSERT_EQ(t.frames().size(), 20u);
  for (std::size_t k = 0; k < 14; ++k) {
    EXPECT_EQ(t.frames()[k].count, 1) << k;
    EXPECT_EQ(t.frames()[k].candidates[0].frequency, 0.0);
  }
  for (float v : values) EXPECT_EQ(v, 0.0f);
}

// Every analysed frame's value against a pitch the signal has at that frame's centre.
void expect_tracked(const std::vector<float>& values, double (*truth)(int frame), double tolerance, const char* what) {
  ASSERT_GT(values.size(), 6u) << what;
  int off = 0;
  for (std::size_t k = 0; k + 6 < values.size(); ++k) {
    const double want = truth(static_cast<int>(k));
    if (std::fabs(values[k] - want) > tolerance * want) {
      ++off;
      ADD_FAILURE() << what << ": frame " << k << " " << values[k] << " Hz, want " << want;
      if (off > 5) return;
    }
  }
}

TEST(Pitcher, PeriodicSignalsAreTrackedWithoutOctaveErrors) {
  expect_tracked(track(speech_test::tone(200, 1.0)), [](int) { return 200.0; }, 0.005, "200 Hz sine");
  expect_tracked(track(periodic(120, 1.0, saw)), [](int) { return 120.0; }, 0.02, "120 Hz sawtooth");
  expect_tracked(track(periodic(150, 1.0, square)), [](int) { return 150.0; }, 0.02, "150 Hz square");
  // A sweep from 100 to 300 Hz over 2 s: the instantaneous frequency at the frame's centre.
  expect_tracked(track(speech_test::chirp(100, 300, 2.0)),
                 [](int k) { return 100.0 + 200.0 * ((160.0 * k + 275.0) / 16000.0) / 2.0; }, 0.03, "sweep");
}

TEST(Pitcher, PitchesOutsideItsRangeAreNotReported) {
  // Lags of 185 samples and more are never candidates: 80 Hz cannot be found.
  for (float v : track(speech_test::tone(80, 1.0))) EXPECT_GT(std::fabs(v - 80.0f), 8.0f) << v;
  // Candidates above 1000 Hz count as voiceless: a 1200 Hz tone never gives a value above it.
  for (double hz : {1100.0, 1200.0, 1400.0}) {
    for (float v : track(speech_test::tone(hz, 0.5))) EXPECT_LT(v, 1000.0f) << hz;
  }
}

TEST(Pitcher, LoudFramesAreVoicedAndQuietNoiseIsNot) {
  // A second of 200 Hz, then a second of faint noise: the noise frames get no pitch.
  auto s = speech_test::tone(200, 1.0);
  const auto n = speech_test::white_noise(1.0, 30.0, 7);
  s.insert(s.end(), n.begin(), n.end());
  const auto values = track(s);
  ASSERT_EQ(values.size(), 200u);
  int voiced_noise = 0;
  for (std::size_t k = 110; k < 194; ++k) voiced_noise += values[k] > 0.0f;
  EXPECT_LE(voiced_noise, 4);
  for (std::size_t k = 5; k < 90; ++k) EXPECT_NEAR(values[k], 200.0f, 1.0f) << k;
}

TEST(Pitcher, CandidatesOfAPureTone) {
  pitcher t;
  track(speech_test::tone(200, 0.5), &t);
  // Lag 80 (200 Hz) and lag 160 (100 Hz): both near strength 1.
  const auto& f = t.frames()[10];
  ASSERT_GE(f.count, 3);
  bool at200 = false, at100 = false;
  for (int i = 1; i < f.count; ++i) {
    if (std::fabs(f.candidates[i].frequency - 200.0) < 1.0) at200 = f.candidates[i].strength > 0.95;
    if (std::fabs(f.candidates[i].frequency - 100.0) < 1.0) at100 = f.candidates[i].strength > 0.9;
    EXPECT_LE(f.candidates[i].strength, 1.0);
  }
  EXPECT_TRUE(at200);
  EXPECT_TRUE(at100);
  EXPECT_GT(f.intensity, 0.0);
  EXPECT_LE(f.intensity, 1.0);
}

TEST(Pitcher, BadCallsAreRefused) {
  pexapi_test::test_log log;
  pitcher t;
  int appended = 7;
  EXPECT_EQ(t.append_data(nullptr, &appended), -1);
  EXPECT_EQ(appended, 7);
  EXPECT_NE(log.text().find("pitcher::append_data Input data is invalidate."), std::string::npos);
  float v[8];
  EXPECT_EQ(t.get_pitch(0, 1, v), -1);
  t.append_finished();
  int decided = 0;
  t.find_path(&decided);
  EXPECT_EQ(decided, 6);
  EXPECT_EQ(t.get_pitch(0, 6, v), 0);
  EXPECT_EQ(t.get_pitch(1, 6, v), -1);
  // reset empties the frame list and starts the counts again.
  EXPECT_EQ(t.reset(), 0);
  EXPECT_EQ(t.frames_appended(), 0);
  EXPECT_TRUE(t.frames().empty());
}

TEST(Pitcher, SincInterpolation) {
  // r[-275..275] of a band-limited cosine: the interpolation reproduces it between the lags.
  const int half = 275;
  std::vector<double> r(2 * half + 1);
  for (int l = -half; l <= half; ++l) r[static_cast<std::size_t>(l + half)] = std::cos(2 * M_PI * l / 80.0);
  const double* c = r.data();
  EXPECT_DOUBLE_EQ(pitcher::sinc_interpolate(c, half, 40.0, 30), r[40 + half]);
  EXPECT_DOUBLE_EQ(pitcher::sinc_interpolate(c, half, -300.0, 30), r[0]);
  EXPECT_DOUBLE_EQ(pitcher::sinc_interpolate(c, half, 300.0, 30), r[2 * half]);
  for (double x : {10.25, 79.5, 120.75, -33.3}) {
    EXPECT_NEAR(pitcher::sinc_interpolate(c, half, x, 30), std::cos(2 * M_PI * x / 80.0), 2e-3) << x;
  }
  // Depth 1 is linear; depth 2 the cubic form, exact on a straight line; depth 0 the nearest.
  std::vector<double> line(2 * half + 1);
  for (int l = -half; l <= half; ++l) line[static_cast<std::size_t>(l + half)] = 0.5 * l;
  EXPECT_DOUBLE_EQ(pitcher::sinc_interpolate(line.data(), half, 10.25, 1), 5.125);
  EXPECT_DOUBLE_EQ(pitcher::sinc_interpolate(line.data(), half, 10.25, 2), 5.125);
  EXPECT_DOUBLE_EQ(pitcher::sinc_interpolate(line.data(), half, 10.25, 0), 5.0);
  // Next to an end the depth shrinks to the lags there are: one lag left is linear.
  EXPECT_DOUBLE_EQ(pitcher::sinc_interpolate(c, half, 274.5, 30), 0.5 * (r[274 + half] + r[275 + half]));
}

// The glue: end_input delivers every value with its delta and acceleration to the callback.
struct collected {
  std::vector<std::vector<float>> frames;
  static int take(const float* f, void* self) {
    static_cast<collected*>(self)->frames.push_back({f[0], f[1], f[2]});
    return 0;
  }
};

TEST(PitchFront, EndOfInputDeliversEveryValueAsAFrame) {
  struct row {
    int samples;
    std::size_t frames;
  };
  for (const row& r : {row{100, 6}, row{16000, 100}}) {
    collected got;
    pitch_front front;
    front.bind(&got, &collected::take);
    ASSERT_EQ(front.start(), 0);
    ASSERT_EQ(front.start_input(), 0);
    const auto s = speech_test::tone(200, r.samples / 16000.0);
    for (std::size_t i = 0; i + 160 <= s.size(); i += 160) ASSERT_EQ(front.append_data(&s[i], nullptr), 0);
    EXPECT_TRUE(got.frames.empty()) << "values come at the end of the input";
    ASSERT_EQ(front.end_input(), 0);
    ASSERT_EQ(got.frames.size(), r.frames) << r.samples;
    if (r.frames == 100) {
      EXPECT_NEAR(got.frames[50][0], 200.0f, 1.0f);
      EXPECT_NEAR(got.frames[50][1], 0.0f, 0.5f);  // steady pitch: no slope
      EXPECT_EQ(got.frames[99][0], 0.0f);
    }
    // A second recording after clear starts from nothing.
    front.clear();
    got.frames.clear();
    ASSERT_EQ(front.start_input(), 0);
    ASSERT_EQ(front.end_input(), 0);
    EXPECT_EQ(got.frames.size(), 6u);
  }
}

}  // namespace
