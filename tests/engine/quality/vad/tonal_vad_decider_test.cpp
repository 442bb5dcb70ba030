// The two frame deciders on synthetic audio (quiet noise, tones): energies, the double-threshold
// decider from a digital-silence start, the four-threshold decider's onset, end and burst rule,
// and both through the engine's segmentation.
#include "engine/quality/vad/tonal_vad_decider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "engine/quality/tonal_pool.h"
#include "engine/quality/vad/tonal_vad_engine.h"

namespace tonal_vad_decider_test {

constexpr double kPi = 3.14159265358979323846;

// Segments of (frames, tone amplitude): noise of RMS `noise` everywhere, a 500 Hz tone of the
// amplitude on top (0: none). 10 ms frames at `rate`, plus the window's tail.
std::vector<int16_t> vd_signal(int rate, const std::vector<std::pair<int, double>>& parts, double noise, unsigned seed = 3) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> n(0, noise);
  const int shift = rate / 100;
  std::vector<int16_t> x;
  for (const auto& [frames, amp] : parts)
    for (int i = 0; i < frames * shift; ++i) {
      const double t = static_cast<double>(x.size()) / rate;
      x.push_back(static_cast<int16_t>(std::lround(amp * std::sin(2 * kPi * 500 * t) + (noise > 0 ? n(rng) : 0))));
    }
  x.resize(x.size() + static_cast<size_t>(rate / 40 - shift), 0);
  return x;
}

struct Decider {
  tonal_testutil::PoolUser user;
  tonal::pool* p = nullptr;
  const tonal::vad_decider_ops* ops;
  void* state = nullptr;
  tonal::vad_params prm;
  Decider(uint8_t type, int rate) : ops(tonal::vad_decider_for(type)) {
    TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
    EXPECT_EQ(tonal::pool_create(&p, &d, 0), 0);
    EXPECT_EQ(tonal::vad_params_set(&prm, "vad_sample_rate", rate == 16000 ? "sample_rate_16k" : "sample_rate_8k"), 0);
    EXPECT_EQ(ops->create(prm, p, &state), 0);
  }
  ~Decider() {
    ops->destroy(state);
    tonal::pool_destroy(p);
  }
  // Frame i's window; the status and boundary of each call.
  std::vector<std::pair<int32_t, int32_t>> run(const std::vector<int16_t>& x, int from = 0, int to = -1) {
    const int shift = prm.sample_rate / 100, w = prm.sample_rate / 40;
    const int frames = static_cast<int>((x.size() - static_cast<size_t>(w)) / static_cast<size_t>(shift)) + 1;
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int i = from; i < (to < 0 ? frames : to); ++i) {
      int32_t s = 0, b = 0;
      EXPECT_EQ(ops->process(state, &s, &b, x.data() + static_cast<size_t>(i) * shift, 1), 0);
      out.emplace_back(s, b);
    }
    return out;
  }
};

TEST(TonalVadDeciders, EnergiesFollowTheirFormulas) {
  std::vector<int16_t> x(400);
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<int16_t>(1000 * std::sin(0.3 * static_cast<double>(i)) + 7);
  int64_t sum = 0;
  for (int16_t v : x) sum += v;
  const int64_t m = sum / 400;
  int64_t e = 0;
  for (int16_t v : x) e += ((v - m) * (v - m) + 512) >> 10;
  EXPECT_EQ(tonal::vad_double_energy(x.data(), 400, 16000), e / 2 + 390);
  int64_t s8 = 0, e8 = 0;
  for (int i = 0; i < 200; ++i) s8 += x[static_cast<size_t>(i)];
  for (int i = 0; i < 200; ++i) e8 += ((x[static_cast<size_t>(i)] - s8 / 200) * (x[static_cast<size_t>(i)] - s8 / 200) + 512) >> 10;
  EXPECT_EQ(tonal::vad_double_energy(x.data(), 200, 8000), e8 + 390);
  std::vector<int16_t> zeros(400, 0);
  EXPECT_EQ(tonal::vad_double_energy(zeros.data(), 400, 16000), 390);
  // The four-threshold level: 10 log10 of the frame's scaled energy, in 1/2048 dB.
  double a = 2400;
  const double mean = std::floor((static_cast<double>(sum) + 200) / 400);
  for (int16_t v : x) {
    const int64_t d = (v - static_cast<int64_t>(mean)) >> 2;
    a += static_cast<double>((d * d + 8) >> 4);
  }
  // (The logarithm enters in steps of 1/128: 0.034 dB, 69 units.)
  EXPECT_NEAR(tonal::vad_four_energy(x.data(), 400), 2048 * 10 * std::log10(a), 70);
  EXPECT_NEAR(tonal::vad_four_energy(zeros.data(), 400), 2048 * 10 * std::log10(2400.0), 70);
  EXPECT_NEAR(tonal::vad_double_level(1000), 256 * std::log(1024 * 1000.0), 1);
}

// Digital silence at the start: the stored energies sit at their floor (390), so the noise level
// is that floor and the position keeps advancing frame by frame while nothing exceeds the
// thresholds; the tone that follows is found as speech from its onset, and its end after it.
TEST(TonalVadDeciders, DoubleThresholdFromDigitalSilence) {
  Decider d(tonal::vad_double_threshold, 8000);
  const auto x = vd_signal(8000, {{60, 0}, {80, 4000}, {120, 0}}, 0);
  auto* st = static_cast<tonal::vad_double_state*>(d.state);
  const auto quiet = d.run(x, 0, 55);
  EXPECT_EQ(st->noise, 390);
  EXPECT_GE(st->pos, 55 - 24);  // one frame a call once the first 20-frame run test could run
  for (const auto& [s, b] : quiet) EXPECT_EQ(s, 0);
  const auto rest = d.run(x, 55);
  int first_speech = -1, end = -1;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i].first == 2 && first_speech < 0) first_speech = static_cast<int>(i) + 55;
    if (rest[i].first == 4 && end < 0) end = rest[i].second;
  }
  ASSERT_GT(first_speech, 0);
  EXPECT_NEAR(st->start, 60, 3);  // the onset candidate s
  EXPECT_NEAR(end, 140, 4);       // the boundary after the speech: its end
}

// A burst of 10 to 19 frames becomes pending; 35 frames after its end it is dropped. The same
// burst followed by a long loud stretch within 35 frames starts the speech at the burst.
TEST(TonalVadDeciders, FourThresholdBurstIsPendingThenDropped) {
  {
    Decider d(tonal::vad_four_threshold, 16000);
    const auto x = vd_signal(16000, {{70, 0}, {15, 3000}, {120, 0}}, 30);
    auto* st = static_cast<tonal::vad_four_state*>(d.state);
    d.run(x, 0, 95);
    ASSERT_TRUE(st->ready);
    EXPECT_TRUE(st->burst_pending);
    EXPECT_NEAR(st->burst_start, 70, 2);
    EXPECT_NEAR(st->burst_end, 85, 2);
    const int end = st->burst_end;
    d.run(x, 95, end + 35);
    EXPECT_TRUE(st->burst_pending) << "34 frames after its end";
    d.run(x, end + 35, end + 37);
    EXPECT_FALSE(st->burst_pending) << "35 frames after its end";
    EXPECT_EQ(st->in_speech, 0);
  }
  {
    Decider d(tonal::vad_four_threshold, 16000);
    const auto x = vd_signal(16000, {{70, 0}, {15, 3000}, {20, 0}, {60, 3000}, {100, 0}}, 30);
    auto* st = static_cast<tonal::vad_four_state*>(d.state);
    const auto out = d.run(x);
    EXPECT_EQ(st->in_speech, 2);
    EXPECT_NEAR(st->out_start, 70, 2);   // the pending burst's start
    EXPECT_NEAR(st->out_end, 165, 3);
    int ones = 0;
    for (const auto& [s, b] : out) ones += s == 1;
    EXPECT_GE(ones, 1);
  }
}

// A turned-away onset (notify 0) is forgotten: the machine is back in silence, not in speech, and
// reports the next onset afresh; notify 5 parks it (status 5, no transitions) until notify 2.
TEST(TonalVadDeciders, FourThresholdNotificationsParkRestoreAndForget) {
  Decider d(tonal::vad_four_threshold, 16000);
  const auto x = vd_signal(16000, {{60, 0}, {200, 3000}, {60, 0}}, 30);
  auto* st = static_cast<tonal::vad_four_state*>(d.state);
  d.run(x, 0, 90);
  ASSERT_EQ(st->in_speech, 1);
  d.ops->notify(st, 5);
  const int32_t q = st->q;
  for (const auto& [s, b] : d.run(x, 90, 130)) EXPECT_EQ(s, 5);
  EXPECT_EQ(st->q, q);
  d.ops->notify(st, 2);
  const auto after = d.run(x, 130, 131);
  EXPECT_EQ(after[0].first, 2);
  EXPECT_EQ(st->q, 131);  // the parked frames are caught up
  d.ops->notify(st, 0);
  EXPECT_EQ(st->in_speech, 0);
  EXPECT_EQ(st->sub, 1);
  EXPECT_FALSE(st->loud);
  int onsets = 0;
  for (const auto& [s, b] : d.run(x, 131)) onsets += s == 1;
  EXPECT_EQ(onsets, 1);  // the noise goes on: its speech is found again once
}

// Through the engine (end margin 0, minimum silence 5, minimum speech 10): a tone in quiet noise
// is labelled speech from its start to its end, by the four-threshold decider to within 3 frames
// and by the double-threshold one within 5. The four-threshold decider confirms an onset 20
// frames after it and reports silence up to where it has got meanwhile: a begin margin of 20
// frames keeps those frames for the onset. The double-threshold decider reports its onset
// candidate while it confirms it: no margin.
TEST(TonalVadDeciders, TonesAreLabelledThroughTheEngine) {
  for (const char* type : {"four_threshold", "double_threshold"}) {
    const bool four = std::string(type) == "four_threshold";
    tonal_testutil::PoolUser user;
    TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
    tonal::vad_engine* e = nullptr;
    const std::string text = std::string("vad_type = ") + type + ",vad_sample_rate = sample_rate_16k,vad_bos_margine = " +
                             (four ? "200" : "0") + ",vad_eos_margine = 0,vad_min_silence_len = 50,vad_min_speech_len = 100";
    ASSERT_EQ(tonal::vad_engine_create(nullptr, &d, nullptr, text.c_str(), &e), 0);
    tonal::vad_session* s = nullptr;
    ASSERT_EQ(tonal::vad_session_create(e, &s), 0);
    ASSERT_EQ(tonal::vad_session_start(s), 0);
    const auto x = vd_signal(16000, {{80, 0}, {120, 2500}, {100, 0}}, 20);
    int32_t out[3];
    ASSERT_EQ(tonal::vad_session_write(s, x.data(), static_cast<uint32_t>(x.size() * 2), 2, out), 0);
    EXPECT_EQ(s->labelled, s->frame_count);
    int first = -1, last = -1;
    for (int i = 0; i < s->labelled; ++i)
      if (tonal::vad_session_label(s, i)) last = i, first = first < 0 ? i : first;
    const int tolerance = four ? 3 : 5;
    EXPECT_NEAR(first, 80, tolerance) << type;
    EXPECT_NEAR(last, 199, tolerance) << type;
    EXPECT_EQ(tonal::vad_session_destroy(s), 0);
    EXPECT_EQ(tonal::vad_engine_destroy(e), 0);
  }
}

}  // namespace tonal_vad_decider_test
