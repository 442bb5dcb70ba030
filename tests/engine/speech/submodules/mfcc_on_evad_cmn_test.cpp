// The online MFCC sub-module with the voxgate detector over the scripted library of
// tools/fake_voxgate (frame labels chosen per frame): the first mean and when it forms, the frames
// written with the initial and the running means, the bounds, the held-back newest frame, the
// published sum, count and margin, and the trailing silence.
#include "engine/speech/submodules/mfcc_on_evad_cmn.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/control/named/heap_forms.h"
#include "tests/engine/speech/frontend/testutil/fake_voxgate.h"
#include "engine/speech/submodules/mfcc_off_cmn.h"
#include "engine/speech/submodules/mfcc_on_simp_cmn.h"
#include "tests/engine/speech/submodules/testutil/mfcc_world.h"

namespace mfcc_on_evad_cmn_test {

using speech_test::fake_voxgate;
using speech_test::states;
constexpr std::size_t k_frame = 39;

// The sub-module on a tree over a scripted detector; audio comes in 10 ms frames of a signal
// whose loudness wanders, so that the frames' means differ.
struct evad_rig {
  fake_voxgate fake;
  speech_test::mfcc_world m;
  speechproc::mfcc_on_evad_cmn s;
  std::vector<std::int16_t> audio = speech_test::burst(2000, 140000, 2000, 3000);
  std::size_t written = 0;

  explicit evad_rig(const std::string& script, int delay = 50) : fake(script.c_str()), s(fake.lib.get()) {
    m.set("mfcc_on_evad_cmn\\cmn", "delay_time", std::to_string(delay));
    EXPECT_EQ(m.load_cfg(), 0);
    s.set_submod_data(&m.data);
    EXPECT_EQ(s.init(), 0);
    EXPECT_EQ(s.ready(), 0);
    EXPECT_EQ(s.first_run(0), 0);
  }
  // n more 10 ms frames of audio, then a run.
  void feed(int n, bool run = true) {
    const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(n) * 160, audio.size() - written);
    m.worked()->write(audio.data() + written, static_cast<std::uint32_t>(take * 2));
    written += take;
    if (run) {
      EXPECT_EQ(s.run(0), 0);
    }
  }
  std::vector<float> raw() { return m.frames("NODE_ORI_MFCC"); }
  std::vector<float> worked() { return m.frames("NODE_WORKED_MFCC"); }
  vad_ns::iv_vadet& detector() { return *static_cast<vad_ns::iv_vadet*>(s.detector()); }
};

// The mean of the statics of the frames listed.
std::vector<double> mean_of(const std::vector<float>& raw, const std::vector<int>& frames) {
  std::vector<double> m(13, 0.0);
  for (int f : frames)
    for (int q = 0; q < 13; ++q) m[q] += raw[static_cast<std::size_t>(f) * k_frame + q];
  for (double& v : m) v /= static_cast<double>(frames.size());
  return m;
}

std::vector<int> range(int from, int to) {
  std::vector<int> v;
  for (int k = from; k < to; ++k) v.push_back(k);
  return v;
}

void expect_normalised(const std::vector<float>& raw, const std::vector<float>& worked, int frame, const double* mean,
                       const char* what) {
  for (int q = 0; q < 13; ++q) {
    const std::size_t i = static_cast<std::size_t>(frame) * k_frame + q;
    ASSERT_NEAR(worked[i], raw[i] - mean[q], 1e-3 * (1.0 + std::abs(mean[q]))) << what << " frame " << frame << " q " << q;
  }
}

TEST(MfccOnEvadCmn, TheFirstMeanTakesDelayTimeFramesOfTheBoundsInOrderEachOnce) {
  // Speech 20..50 and 71..111: bounds (20, 50) and (71, 111), used as 20..49 and 71..110.
  evad_rig r(states({{20, 0}, {31, 1}, {20, 0}, {41, 1}, {200, 0}}));
  r.feed(312);
  ASSERT_EQ(r.s.final_run(0), 0);
  EXPECT_EQ(r.s.bounds()->segments, (std::vector<vad_ns::vad_endpoint::segment>{{20, 50}, {71, 111}}));
  const std::vector<float> raw = r.raw();
  std::vector<int> first = range(20, 50);
  for (int k = 71; k < 91; ++k) first.push_back(k);
  const std::vector<double> want = mean_of(raw, first);
  EXPECT_EQ(r.s.published_count(), 50);
  for (int q = 0; q < 13; ++q) EXPECT_NEAR(r.s.published_sum()[q] / 50.0, want[q], 1e-3 * (1 + std::abs(want[q]))) << q;
  std::int32_t margin = 0;
  ASSERT_EQ(get_heap_value("NODE_EVAD_MEAN_END_MARGIN", r.m.w.node("NODE_VADM_FRAME_CNT"), &margin), 0);
  EXPECT_EQ(margin, 90);
  // Every frame of both bounds in the running mean once: 30 + 40.
  EXPECT_EQ(r.s.frames_summed(), 70);
  std::vector<int> all = range(20, 50);
  for (int k = 71; k < 111; ++k) all.push_back(k);
  const std::vector<double> total = mean_of(raw, all);
  for (int q = 0; q < 13; ++q) EXPECT_NEAR(r.s.running_mean()[q], total[q], 1e-3 * (1 + std::abs(total[q]))) << q;
  // The published node holds the same sum and count.
  std::int32_t* count = nullptr;
  ASSERT_EQ(get_slot_data(static_cast<eva_data_mgr_i*>(&r.m.w.tree), r.m.w.node("NODE_VADM_FRAME_CNT"), &count), 0);
  EXPECT_EQ(*count, 50);
}

TEST(MfccOnEvadCmn, ThePublishedCountIsTheFramesSummed) {
  evad_rig r(states({{10, 0}, {200, 1}, {30, 0}}), 30);
  r.feed(240);
  ASSERT_EQ(r.s.final_run(0), 0);
  EXPECT_EQ(r.s.published_count(), 30);
  const std::vector<double> want = mean_of(r.raw(), range(10, 40));
  for (int q = 0; q < 13; ++q) EXPECT_NEAR(r.s.published_sum()[q] / 30.0, want[q], 1e-3 * (1 + std::abs(want[q]))) << q;
}

TEST(MfccOnEvadCmn, FramesBeforeLateSpeechGetTheInitialMean) {
  evad_rig r(states({{80, 0}, {100, 1}, {100, 0}}));
  r.feed(280);
  ASSERT_EQ(r.s.final_run(0), 0);
  const std::vector<float> raw = r.raw(), worked = r.worked();
  ASSERT_EQ(worked.size(), raw.size());
  double initial[13];
  for (int q = 0; q < 13; ++q) initial[q] = r.s.initial_mean()[q];
  // The steps below the speech's begin write up to its frame before last with the initial mean.
  for (int f = 0; f < 79; ++f) expect_normalised(raw, worked, f, initial, "initial");
  const std::vector<double> first = mean_of(raw, range(80, 130));
  expect_normalised(raw, worked, 80, first.data(), "first mean");
  EXPECT_EQ(r.s.published_count(), 50);
}

TEST(MfccOnEvadCmn, EarlySpeechWritesTheFramesBeforeItWithTheRunningMeanAndTrails) {
  evad_rig r(states({{20, 0}, {200, 1}, {50, 0}}));
  r.feed(270);
  ASSERT_TRUE(r.s.established());
  // One frame written a step: the output trails the counter by the 20 frames before the speech.
  EXPECT_EQ(r.s.frames_normalised() - r.s.frames_written(), 20);
  ASSERT_EQ(r.s.final_run(0), 0);
  const std::vector<float> raw = r.raw(), worked = r.worked();
  ASSERT_EQ(worked.size(), raw.size());
  const std::vector<double> first = mean_of(raw, range(20, 70));
  for (int f = 0; f < 20; ++f) expect_normalised(raw, worked, f, first.data(), "first mean");
}

TEST(MfccOnEvadCmn, AnOpenSegmentMustBeLongerThanDelayTime) {
  // The detector decides 10 frames behind the audio, so the frames are there when it is asked.
  evad_rig r(states({{10, 0}, {300, 1}}) + "\nlag=10");
  r.feed(72);
  int b = 0, e = 0;
  r.detector().open_segment(&b, &e);
  EXPECT_EQ(std::make_pair(b, e), std::make_pair(10, 60));
  EXPECT_FALSE(r.s.established());
  r.feed(1);
  r.detector().open_segment(&b, &e);
  EXPECT_EQ(e - b, 51);
  EXPECT_TRUE(r.s.established());
  EXPECT_EQ(r.s.published_count(), 50);
  std::int32_t margin = 0;
  ASSERT_EQ(get_heap_value("NODE_EVAD_MEAN_END_MARGIN", r.m.w.node("NODE_VADM_FRAME_CNT"), &margin), 0);
  EXPECT_EQ(margin, 59);
}

TEST(MfccOnEvadCmn, EachClosedSegmentEntersTheBoundsOnceAndTheNewestFrameWaits) {
  evad_rig r(states({{30, 0}, {40, 1}, {30, 0}, {40, 1}, {60, 0}}));
  for (int chunk = 0; chunk < 20; ++chunk) {
    r.feed(10);
    // The newest 10 ms frame waits for the next call.
    EXPECT_EQ(r.detector().write_record().end, 10 * (chunk + 1) - 1) << chunk;
  }
  EXPECT_EQ(r.s.bounds()->segments, r.detector().segments());
  EXPECT_EQ(r.s.bounds()->segments.size(), 2u);
  ASSERT_EQ(r.s.final_run(0), 0);
  EXPECT_EQ(r.detector().write_record().end, 200);
  EXPECT_EQ(r.detector().write_record().result, 2);  // the last frame went with the last-block status
  EXPECT_EQ(r.raw().size(), r.worked().size());
}

TEST(MfccOnEvadCmn, TheTrailingSilenceGrowsInPlace) {
  evad_rig r(states({{10, 0}, {60, 1}, {300, 0}}));
  std::int32_t* silence = nullptr;
  ASSERT_EQ(get_private_attr_data("ATTR_CUR_SIL_LEN", r.m.w.item(), &silence), 0);
  std::vector<int> seen;
  for (int chunk = 0; chunk < 30; ++chunk) {
    r.feed(10);
    EXPECT_EQ(*silence, r.detector().trailing_silence());
    seen.push_back(*silence);
  }
  // After the segment closes (frame 70) the silence grows with every run.
  for (std::size_t i = 8; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]) << i;
  EXPECT_GT(seen.back(), 200);
}

TEST(MfccOnEvadCmn, WithoutSpeechFramesGetTheInitialMeanAfterFiveSeconds) {
  evad_rig r(states({{800, 0}}));
  r.feed(450);
  EXPECT_EQ(r.s.frames_written(), 0);
  r.feed(150);
  EXPECT_GT(r.s.frames_written(), 500);
  EXPECT_FALSE(r.s.established());
  ASSERT_EQ(r.s.final_run(0), 0);
  const std::vector<float> raw = r.raw(), worked = r.worked();
  ASSERT_EQ(worked.size(), raw.size());
  double initial[13];
  for (int q = 0; q < 13; ++q) initial[q] = r.s.initial_mean()[q];
  for (std::size_t f = 0; f < raw.size() / k_frame; f += 7) expect_normalised(raw, worked, static_cast<int>(f), initial, "silence");
}

TEST(MfccOnEvadCmn, AnUnknownInitialMeanFailsInit) {
  pexapi_test::test_log log;
  fake_voxgate fake(nullptr);
  speech_test::mfcc_world m;
  m.set("mfcc\\cmn", "initial_cmn_name", "no_such_mean");
  EXPECT_EQ(m.load_cfg(), 23) << "the load refuses a name no table has";
  EXPECT_NE(log.text().find("initial_cmn_name = \"no_such_mean\": one of initial_cmn_en_exam"), std::string::npos)
      << log.text();
  // A record given the name without the load (a caller of its own) fails at init.
  m.set("mfcc\\cmn", "initial_cmn_name", "initial_cmn_en_exam");
  ASSERT_EQ(m.load_cfg(), 0);
  m.cfg.mfcc.cmn.initial_cmn_name = "no_such_mean";
  speechproc::mfcc_on_evad_cmn s(fake.lib.get());
  s.set_submod_data(&m.data);
  EXPECT_EQ(s.init(), 23);
}

TEST(MfccOnEvadCmn, ADetectorThatCannotStartStopsTheFirstRun) {
  pexapi_test::test_log log;
  fake_voxgate fake(nullptr, fake_voxgate::absent);
  speech_test::mfcc_world m;
  ASSERT_EQ(m.load_cfg(), 0);
  speechproc::mfcc_on_evad_cmn s(fake.lib.get());
  s.set_submod_data(&m.data);
  ASSERT_EQ(s.init(), 0);
  ASSERT_EQ(s.ready(), 0);
  EXPECT_EQ(s.first_run(0), 48);
  EXPECT_NE(log.text().find("mfcc_on_evad_cmn::first_run vad init failed! ERR[0x30]"), std::string::npos);
}

// The MFCC sub-modules' frame callbacks share their steps; each still names itself when the
// front end hands it no sub-module.
TEST(MfccOnEvadCmn, FrameCallbacksWithoutTheirSubModuleFailNamingThemselves) {
  using callback = int (*)(mfcc_ns::frame_record*, void*);
  const struct {
    callback cb;
    const char* who;
  } rows[] = {
      {&speechproc::mfcc_on_evad_cmn::send_mfcc_frame_cb_evad_on, "speechproc::mfcc_on_evad_cmn::send_mfcc_frame_cb_evad_on"},
      {&speechproc::mfcc_on_evad_cmn::send_ftbk_frame_cb_evad_on, "speechproc::mfcc_on_evad_cmn::send_ftbk_frame_cb_evad_on"},
      {&speechproc::mfcc_off_cmn::send_mfcc_frame_cb_off, "speechproc::mfcc_off_cmn::send_mfcc_frame_cb_off"},
      {&speechproc::mfcc_off_cmn::send_ftbk_frame_cb_off, "speechproc::mfcc_off_cmn::send_ftbk_frame_cb_off"},
      {&speechproc::mfcc_on_simp_cmn::send_mfcc_frame_cb, "speechproc::mfcc_on_simp_cmn::send_mfcc_frame_cb"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.who);
    pexapi_test::test_log log;
    mfcc_ns::frame_record frame{};
    EXPECT_EQ(static_cast<unsigned>(r.cb(&frame, nullptr)), 0x80000000u);
    EXPECT_NE(log.text().find(std::string(r.who) + " pthis is NULL"), std::string::npos) << log.text();
  }
}

}  // namespace mfcc_on_evad_cmn_test
