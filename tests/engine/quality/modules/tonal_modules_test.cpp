// The segmentation modules and the property module in an instance's chain: labels into segments
// and audio pieces (the detector's decider scripted), pieces filled across writes, segments given
// from outside cut out of the window, and the property module's frames, leftovers, near-peak runs,
// dropouts and segment counters.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/quality/modules/tonal_prop_calc_mod.h"
#include "engine/quality/modules/tonal_vad_mod.h"
#include "tests/engine/quality/testutil/scripted_decider.h"
#include "tests/engine/quality/testutil/statistics.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "tests/engine/quality/testutil/vad_resource.h"
#include "engine/quality/tonal_instance.h"
#include "engine/quality/tonal_percentile.h"
#include "engine/quality/tonal_pool.h"
#include "engine/quality/vad/tonal_vad_engine.h"

namespace tonal_modules_test {

// An engine (the library's small model) and one running instance with a module list.
struct Chain {
  tonal_testutil::PoolUser user;
  TonalPoolDesc desc;
  std::vector<uint8_t> model = tonal_testutil::small_vad_resource();
  void* resources[1] = {model.data()};
  TonalEngine e = nullptr;
  TonalInstance i = nullptr;
  tonal_testutil::ScriptedDecider scripted;
  tonal_testutil::DeciderSwap swap;
  Chain(const std::string& modules, const std::string& more = "") : desc(tonal_testutil::chunk_desc(&user)) {
    const std::string text = "tonal_modules = " + modules + (more.empty() ? "" : "," + more);
    EXPECT_EQ(tonal::initialize(&e, &desc, resources, 1, text.c_str()), 0);
    EXPECT_EQ(tonal::create_instance(e, &i), 0);
    EXPECT_EQ(tonal::start(i), 0);
  }
  // The detector of TonalVadMod (first in the chain) labels by the script.
  void script(tonal_testutil::DeciderScript f) {
    // The small model's check is not what these tests look at.
    tonal::vad_session* det = tonal_testutil::module_at<tonal::vad_mod>(i, 0)->detector;
    swap.put(det, &scripted, std::move(f), true);
  }
  ~Chain() {
    swap.restore();
    EXPECT_EQ(tonal::destroy_instance(e, i), 0);
    EXPECT_EQ(tonal::uninitialize(e), 0);
    EXPECT_TRUE(user.chunks.empty());
  }
  int32_t write(const std::vector<int16_t>& x, int32_t status) {
    TonalAudioRecord r{const_cast<int16_t*>(x.data()), static_cast<uint32_t>(x.size() * 2), 0, status};
    return tonal::audio_write(i, &r);
  }
  const tonal::statistics& stats() const { return tonal_testutil::statistics_of(i); }
};

// Frames whose samples carry their frame number (16 kHz, 160 samples a frame) plus `extra`.
std::vector<int16_t> numbered(int32_t frames, int32_t from = 0) {
  std::vector<int16_t> x(static_cast<size_t>(frames) * 160);
  for (size_t k = 0; k < x.size(); ++k) x[k] = static_cast<int16_t>(from + static_cast<int32_t>(k / 160));
  return x;
}

bool numbered_frames(const std::vector<int16_t>& got, int32_t from, int32_t to) {
  if (got.size() != static_cast<size_t>(to - from + 1) * 160) return false;
  for (size_t k = 0; k < got.size(); ++k)
    if (got[k] != from + static_cast<int32_t>(k / 160)) return false;
  return true;
}

// Labels of frames 10 to 59 speech give the segment (1, 10, 59) and the speech and non-speech
// audio of those frames.
TEST(TonalVadMod, LabelsBecomeASegmentAndPieces) {
  Chain c("TonalVadMod#TonalPropCalcMod");
  c.script([](int32_t n) {
    if (n <= 10) return std::make_pair(0, n);
    if (n == 11) return std::make_pair(1, 10);
    if (n <= 60) return std::make_pair(2, n);
    return std::make_pair(4, n == 61 ? 60 : n);
  });
  auto x = numbered(100);
  x.resize(x.size() + 240, 99);  // the last window's tail
  ASSERT_EQ(c.write(x, 0), 0);
  std::vector<int16_t> none;
  TonalAudioRecord last{x.data(), 2, 0, 2};
  ASSERT_EQ(tonal::audio_write(c.i, &last), 0);
  EXPECT_EQ(tonal_testutil::segments_of(c.i), (std::vector<tonal_testutil::Segment>{{1, 10, 59}}));
  EXPECT_TRUE(numbered_frames(tonal_testutil::list_samples(c.i->signal.speech), 10, 59));
  const auto silence = tonal_testutil::list_samples(c.i->signal.nonspeech);
  ASSERT_GE(silence.size(), 10u * 160);
  EXPECT_TRUE(numbered_frames(std::vector<int16_t>(silence.begin(), silence.begin() + 1600), 0, 9));
  EXPECT_EQ(silence[1600], 60);
}

// A speech piece holds ten times the per-write limit (five seconds at 16 kHz): it is appended when
// full, and the rest at the final step.
TEST(TonalVadMod, SpeechPiecesAreAppendedWhenFullOrAtTheEnd) {
  Chain c("TonalVadMod#TonalPropCalcMod");
  c.script([](int32_t n) { return n == 1 ? std::make_pair(1, 0) : std::make_pair(2, n); });
  for (int s = 0; s < 7; ++s) {
    ASSERT_EQ(c.write(std::vector<int16_t>(16000, static_cast<int16_t>(s + 1)), s == 0 ? 0 : 1), 0) << s;
    EXPECT_EQ(tonal_testutil::list_pieces(c.i->signal.speech), s < 5 ? 0 : 1) << s;
  }
  ASSERT_EQ(c.write(std::vector<int16_t>(240, 9), 2), 0);
  ASSERT_EQ(tonal_testutil::list_pieces(c.i->signal.speech), 2);
  EXPECT_EQ(c.i->signal.speech.head->length, 160000u);
  EXPECT_EQ(c.i->signal.speech.head->status, 1);
  EXPECT_EQ(c.i->signal.speech.tail->status, 2);
}

// Segments from outside: (1, 10, 59) and (1, 80, 99) with status 2 give non-speech 0-9, 60-79 and
// 100 up to the frames received, speech 10-59 and 80-99; a segment given again cuts nothing again.
TEST(TonalVadProMod, ExternalSegmentsCutTheWindow) {
  Chain c("TonalVadProMod#TonalPropCalcMod", "tonal_use_external_vad = 1");
  ASSERT_EQ(c.write(numbered(120), 0), 0);
  TonalSegRecord a{10, 59, 0, 1}, b{80, 99, 0, 2}, beyond{80, 130, 0, 2};
  EXPECT_EQ(tonal::vad_seg_write(c.i, &beyond), 6);  // past the frames received (latched)
  ASSERT_EQ(tonal::start(c.i), 0);                   // clears the latch; the audio stays
  ASSERT_EQ(tonal::vad_seg_write(c.i, &a), 0);
  ASSERT_EQ(tonal::vad_seg_write(c.i, &b), 0);
  const auto speech = tonal_testutil::list_samples(c.i->signal.speech);
  const auto nonspeech = tonal_testutil::list_samples(c.i->signal.nonspeech);
  auto part = [](const std::vector<int16_t>& v, int32_t from_frame, int32_t frames) {
    return std::vector<int16_t>(v.begin() + from_frame * 160, v.begin() + (from_frame + frames) * 160);
  };
  ASSERT_EQ(speech.size(), 70u * 160);
  EXPECT_TRUE(numbered_frames(part(speech, 0, 50), 10, 59));
  EXPECT_TRUE(numbered_frames(part(speech, 50, 20), 80, 99));
  ASSERT_EQ(nonspeech.size(), 50u * 160);
  EXPECT_TRUE(numbered_frames(part(nonspeech, 0, 10), 0, 9));
  EXPECT_TRUE(numbered_frames(part(nonspeech, 10, 20), 60, 79));
  EXPECT_TRUE(numbered_frames(part(nonspeech, 30, 20), 100, 119));
  ASSERT_EQ(tonal::vad_seg_write(c.i, &b), 0);
  EXPECT_EQ(tonal_testutil::list_samples(c.i->signal.nonspeech).size(), nonspeech.size());
  EXPECT_EQ(tonal_testutil::list_samples(c.i->signal.speech).size(), speech.size());
}

TEST(TonalPropCalcMod, FramesAndTheLeftover) {
  Chain c("TonalPropCalcMod");
  ASSERT_EQ(c.write(std::vector<int16_t>(250, 100), 0), 0);
  EXPECT_EQ(c.stats().frame_count, 1);
  EXPECT_EQ(c.stats().level_frames, 1);
  EXPECT_EQ(c.stats().audio_bytes, 500u);
  EXPECT_EQ(tonal_testutil::module_at<tonal::prop_calc_mod>(c.i, 0)->leftover, 90);
  EXPECT_EQ(c.i->signal.window.consumed, 160);
  ASSERT_EQ(c.write(std::vector<int16_t>(70, 100), 1), 0);  // 90 + 70: the second frame
  EXPECT_EQ(c.stats().frame_count, 2);
  EXPECT_EQ(c.stats().audio_bytes, 640u);
  EXPECT_EQ(tonal_testutil::module_at<tonal::prop_calc_mod>(c.i, 0)->leftover, 0);
  // Digital silence: decibel levels 0; the frame level sits at its formula's floor (the 0.1 dB
  // rounding of e(v) = 10 log10(v + 500000) leaves about 1187 above the offset: 30.7 dB).
  EXPECT_EQ(c.stats().level_sum, 0);  // a constant: variance 0 about the running mean
  EXPECT_FLOAT_EQ(tonal::prop_frame_level(0), 30.7f);
  EXPECT_FLOAT_EQ(tonal::prop_decibel_level(0), 0.0f);
  EXPECT_NEAR(tonal::prop_decibel_level(0.32768 * 1000), 30.0, 1e-4);
}

// Near-peak runs: a run of 200 samples at the peak adds nothing (more than 160); one of 100 adds
// 100; the same in the non-speech pieces with their own trackers.
TEST(TonalPropCalcMod, NearPeakRunsUpTo160SamplesCount) {
  for (int run : {200, 100}) {
    Chain c("TonalVadProMod#TonalPropCalcMod", "tonal_use_external_vad = 1");
    // Quiet positive samples in the speech (frames 10-19), quiet negative ones after: neither
    // comes near the other side's tracker.
    std::vector<int16_t> x(160 * 40, 0);
    for (size_t k = 0; k < x.size(); ++k) x[k] = static_cast<int16_t>((k < 160 * 20 ? 1 : -1) * (50 + (k % 7) * 40));
    for (int k = 0; k < run; ++k) x[static_cast<size_t>(160 * 12 + k)] = 32767;   // in speech
    for (int k = 0; k < run; ++k) x[static_cast<size_t>(160 * 30 + k)] = -32768;  // in non-speech
    ASSERT_EQ(c.write(x, 0), 0);
    TonalSegRecord s{10, 19, 0, 2};
    ASSERT_EQ(tonal::vad_seg_write(c.i, &s), 0);
    const tonal::statistics& st = c.stats();
    EXPECT_EQ(st.speech_clipped, run == 200 ? 0u : 100u) << run;
    EXPECT_EQ(st.speech_clipped_positive, run == 200 ? 0u : 100u) << run;
    EXPECT_EQ(st.nonspeech_clipped_negative, run == 200 ? 0u : 100u) << run;
    EXPECT_EQ(st.speech_peak, 30000);
    EXPECT_EQ(st.speech_samples, 10u * 160);
    EXPECT_EQ(st.nonspeech_samples, 30u * 160);
  }
}

// A dropout: quiet frames between loud frames inside speech count as the longest dropout; a quiet
// run from the piece's first frame has no loud frames before it and counts as none.
TEST(TonalPropCalcMod, DropoutsInsideSpeech) {
  for (int quiet_from : {10, 0}) {
    Chain c("TonalVadProMod#TonalPropCalcMod", "tonal_use_external_vad = 1");
    std::vector<int16_t> x(160 * 60, 0);
    for (size_t k = 0; k < x.size(); ++k) {
      const int32_t frame = static_cast<int32_t>(k / 160);
      const bool quiet = frame >= quiet_from && frame < quiet_from + 12;
      x[k] = static_cast<int16_t>(quiet ? ((k % 2) ? 3 : -3) : 6000 * std::sin(0.3 * static_cast<double>(k)));
    }
    ASSERT_EQ(c.write(x, 0), 0);
    TonalSegRecord s{0, 59, 0, 2};
    ASSERT_EQ(tonal::vad_seg_write(c.i, &s), 0);
    EXPECT_EQ(c.stats().longest_dropout, quiet_from == 10 ? 12 : 0) << quiet_from;
  }
}

// Segments are evaluated as their frames are measured: percentile levels and the pitch counters;
// without segments nothing is evaluated and the counters stay 0.
TEST(TonalPropCalcMod, SegmentsFeedThePercentilesAndPitchCounters) {
  for (bool with_segment : {true, false}) {
    Chain c("TonalVadProMod#TonalPropCalcMod", "tonal_use_external_vad = 1");
    std::vector<int16_t> x(160 * 120, 0);
    for (size_t k = 0; k < x.size(); k += 160) x[k] = 9000, x[k + 1] = 4000;  // a 100 Hz pulse train
    ASSERT_EQ(c.write(x, 0), 0);
    TonalSegRecord s{0, 99, 0, 2};
    if (with_segment) {
      ASSERT_EQ(tonal::vad_seg_write(c.i, &s), 0);
    }
    const tonal::statistics& st = c.stats();
    if (!with_segment) {
      EXPECT_EQ(st.segment_frames, 0);
      EXPECT_EQ(st.pitch_confidence_frames, 0);
      EXPECT_EQ(st.voiced_frames, 0);
      continue;
    }
    EXPECT_GT(st.segment_frames, 90);  // the analyser's frames of the segment
    EXPECT_GT(st.voiced_frames, 80);
    EXPECT_GT(st.pitch_confidence_frames, 80);
    EXPECT_GT(st.segment_confidence_sum, 0.9f);
    EXPECT_GT(st.speech_percentile_sum, 0.0f);
  }
}

TEST(TonalPercentile, BinsSharesAndTheSpeechLevel) {
  tonal_testutil::PoolUser user;
  TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
  tonal::pool* p = nullptr;
  ASSERT_EQ(tonal::pool_create(&p, &d, 0), 0);
  // 40 frames at 20 dB, 60 at 60 dB (more than 80: the first and last 20 are dropped).
  std::vector<float> levels(100);
  for (int k = 0; k < 100; ++k) levels[static_cast<size_t>(k)] = k < 40 ? 20.0f : 60.0f;
  tonal::percentiles r;
  ASSERT_EQ(tonal::percentile_estimate(p, levels.data(), 100, &r), 0);
  EXPECT_FLOAT_EQ(r.p15, 20.0f);
  EXPECT_FLOAT_EQ(r.p85, 60.0f);
  EXPECT_FLOAT_EQ(r.speech, 60.0f);
  // A loud tail: P95 more than 5 above P85 is the speech level.
  std::vector<float> tail(50, 30.0f);
  for (int k = 44; k < 50; ++k) tail[static_cast<size_t>(k)] = 50.0f;
  ASSERT_EQ(tonal::percentile_estimate(p, tail.data(), 50, &r), 0);
  EXPECT_FLOAT_EQ(r.p85, 30.0f);
  EXPECT_FLOAT_EQ(r.p95, 50.0f);
  EXPECT_FLOAT_EQ(r.speech, 50.0f);
  ASSERT_EQ(tonal::percentile_estimate(p, tail.data(), 0, &r), 0);
  EXPECT_FLOAT_EQ(r.speech, 0.0f);
  tonal::pool_destroy(p);
}

}  // namespace tonal_modules_test
