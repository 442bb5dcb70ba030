// The online second pass with the model VAD on a tree whose raw MFCC, first-pass frames and raw
// filter banks the test writes itself: the first-pass frames script the detector (its one-Gaussian
// models score twice the C0 value), the raw frames are seeded values whose means the test knows.
// When the mean forms, which frames it takes, which mean each written frame got, the energy-VAD
// sum, the final run's last segment and the filter-bank twin.
#include "engine/speech/submodules/mfcc_on_2mvad_cmn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/control/named/heap_forms.h"
#include "engine/speech/featbuf/feature_buffers.h"
#include "tests/engine/speech/submodules/testutil/mfcc_world.h"
#include "engine/speech/submodules/tree_routines.h"

namespace mfcc_on_2mvad_cmn_test {

constexpr std::size_t k_mfcc = 39, k_ftbk = 120;

// A seeded raw value of frame k, component q.
float raw_value(int k, int q, int salt) {
  std::uint32_t h = static_cast<std::uint32_t>(k) * 2654435761u ^ static_cast<std::uint32_t>(q * 97 + salt) * 40503u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<float>(h % 2000) / 100.0f - 10.0f + static_cast<float>(q);
}

struct mvad_rig {
  speech_test::mfcc_world m;
  speechproc::mfcc_on_2mvad_cmn s;
  mfcc_buffer* ori = nullptr;
  mfcc_buffer* first = nullptr;
  ftbk_buffer* ftbk = nullptr;
  std::function<bool(int)> speech;
  int written = 0;

  // speech: whether frame k is speech for the detector. Margins 0, so segments are the speech.
  explicit mvad_rig(std::function<bool(int)> is_speech, const std::function<void(mvad_rig&)>& before = {})
      : speech(std::move(is_speech)) {
    m.set("mfcc_on_2mvad_cmn", "threshold", "5.0");
    m.set("mfcc_on_2mvad_cmn", "min_speech_length", "5");
    m.set("mfcc_on_2mvad_cmn", "margine_length", "0");
    m.set("mfcc_on_2mvad_cmn", "max_pause", "70");
    m.set("mfcc_on_2mvad_cmn", "min_pause", "20");
    m.set("mfcc_on_2mvad_cmn", "max_speech_needcombine", "700");
    EXPECT_EQ(m.load_cfg(), 0);
    heap_mgr* pools = &m.w.heap;
    eva_data_mgr_i* dm = &m.w.tree;
    alloc_custom_type(pools, &ori);
    alloc_custom_type(pools, &first);
    alloc_custom_type(pools, &ftbk);
    speechproc::set_ptr_content(pools, m.w.make_node("NODE_ORI_MFCC"), dm, static_cast<feature_buffer<float>*>(ori));
    speechproc::set_ptr_content(pools, m.w.make_node("NODE_WORKED_MFCC"), dm, static_cast<feature_buffer<float>*>(first));
    speechproc::set_ptr_content(pools, m.w.make_node("NODE_ORI_FTBK"), dm, static_cast<feature_buffer<float>*>(ftbk));
    m.w.make_node("NODE_WORKED_FTBK");
    if (before) before(*this);
    s.set_submod_data(&m.data);
    EXPECT_EQ(s.init(), 0);
    EXPECT_EQ(s.ready(), 0);
    EXPECT_EQ(s.first_run(0), 0);
  }
  // Frames up to n (exclusive) into the three buffers, then a run.
  void feed_to(int n, bool run = true) {
    for (; written < n; ++written) {
      float a[k_mfcc] = {}, b[k_mfcc] = {}, c[k_ftbk] = {};
      for (int q = 0; q < 39; ++q) a[q] = raw_value(written, q, 1);
      b[12] = speech(written) ? 10.0f : -10.0f;
      for (int q = 0; q < 120; ++q) c[q] = raw_value(written, q, 2);
      ori->write(a, sizeof a);
      first->write(b, sizeof b);
      ftbk->write(c, sizeof c);
    }
    if (run) {
      EXPECT_EQ(s.run(0), 0);
    }
  }
  std::vector<float> second() { return speechproc::all_frames(s.second_mfcc()); }
};

// The mean of raw values of component q over frames [from, to).
double raw_mean(int from, int to, int q, int salt = 1) {
  double sum = 0;
  for (int k = from; k < to; ++k) sum += raw_value(k, q, salt);
  return sum / (to - from);
}

auto between(int from, int to) {
  return [from, to](int k) { return k >= from && k < to; };
}

void expect_mean(const float* got, int from, int to, const char* what, int n = 13, int salt = 1) {
  for (int q = 0; q < n; ++q) EXPECT_NEAR(got[q], raw_mean(from, to, q, salt), 1e-3) << what << " q " << q;
}

// Frame f of the output lost the mean m (13 values) from its raw statics.
void expect_written_with(const std::vector<float>& out, int f, const std::function<double(int)>& m, const char* what) {
  for (int q = 0; q < 13; ++q)
    ASSERT_NEAR(out[static_cast<std::size_t>(f) * k_mfcc + q], raw_value(f, q, 1) - m(q), 2e-3) << what << " frame " << f << " q " << q;
}

TEST(MfccOn2mvadCmn, WithoutSpeechNothingIsWrittenUntilFiveSecondsSettled) {
  mvad_rig r([](int) { return false; });
  r.feed_to(400);
  EXPECT_EQ(r.s.mfcc_normalised(), 0);
  EXPECT_TRUE(r.second().empty());
  r.feed_to(600);
  EXPECT_GT(r.s.mfcc_normalised(), 500);
  EXPECT_FALSE(r.s.mfcc_established());
  ASSERT_EQ(r.s.final_run(0), 0);
  const std::vector<float> out = r.second();
  ASSERT_EQ(out.size(), 600 * k_mfcc);
  const float* initial = r.s.initial_mean();
  for (int f = 0; f < 600; f += 13) expect_written_with(out, f, [&](int q) { return initial[q]; }, "initial");
}

TEST(MfccOn2mvadCmn, ASegmentBeingConfirmedNeedsMoreThanFiftyFramesAWrittenOneNot) {
  mvad_rig r(between(100, 141));
  r.feed_to(200);
  EXPECT_FALSE(r.s.mfcc_established());  // 41 frames, the pause not long enough yet
  r.feed_to(260);
  ASSERT_EQ(r.s.bounds()->segments.size(), 1u);
  EXPECT_TRUE(r.s.mfcc_established());
  EXPECT_EQ(r.s.mfcc_mean().summed, 41);
  expect_mean(r.s.mfcc_running_mean(), 100, 141, "written segment");
}

TEST(MfccOn2mvadCmn, TheFirstMeanTakesFiftyFramesTheRestJoinOneByOne) {
  mvad_rig r(between(100, 300));
  r.feed_to(153);
  ASSERT_TRUE(r.s.mfcc_established());
  EXPECT_EQ(r.s.mfcc_mean().summed, 52);  // 100..149 for the first mean, then 150 and 151
  r.feed_to(400);
  ASSERT_EQ(r.s.final_run(0), 0);
  EXPECT_EQ(r.s.mfcc_mean().summed, 200);
  expect_mean(r.s.mfcc_running_mean(), 100, 300, "all speech");
  EXPECT_EQ(r.second().size(), 400 * k_mfcc);
}

TEST(MfccOn2mvadCmn, FramesBeforeTheFirstStretch) {
  {
    // At 80: the frames before it get the initial mean from the step at 50 on.
    mvad_rig r(between(80, 200));
    r.feed_to(300);
    ASSERT_EQ(r.s.final_run(0), 0);
    const std::vector<float> out = r.second();
    const float* initial = r.s.initial_mean();
    for (int f = 0; f < 79; ++f) expect_written_with(out, f, [&](int q) { return initial[q]; }, "initial");
  }
  {
    // At 20: nothing is written before the first mean; those frames get it, one per step.
    mvad_rig r(between(20, 200));
    r.feed_to(71);
    EXPECT_FALSE(r.s.mfcc_established());  // 50 frames of speech
    EXPECT_TRUE(r.second().empty());
    r.feed_to(72);
    ASSERT_TRUE(r.s.mfcc_established());
    r.feed_to(300);
    ASSERT_EQ(r.s.final_run(0), 0);
    const std::vector<float> out = r.second();
    for (int f = 0; f < 20; ++f) expect_written_with(out, f, [](int q) { return raw_mean(20, 70, q); }, "first mean");
  }
}

TEST(MfccOn2mvadCmn, APauseIsWrittenWithTheMeanOfTheBoundBeforeIt) {
  mvad_rig r([](int k) { return (k >= 100 && k < 160) || (k >= 250 && k < 310); });
  r.feed_to(450);
  ASSERT_EQ(r.s.final_run(0), 0);
  ASSERT_EQ(r.s.bounds()->segments.size(), 2u);
  const std::vector<float> out = r.second();
  for (int f = 161; f < 249; f += 4) expect_written_with(out, f, [](int q) { return raw_mean(100, 160, q); }, "pause");
  EXPECT_EQ(r.s.mfcc_mean().summed, 120);
}

TEST(MfccOn2mvadCmn, TheEnergyVadSumStartsTheMeanOnlyWhenItEndsNearTheFirstStretch) {
  struct row {
    int margin;
    bool taken;
  } rows[] = {{199, true}, {200, false}};
  for (const row& c : rows) {
    SCOPED_TRACE(c.margin);
    mvad_rig r(between(100, 300), [&](mvad_rig& rig) {
      heap_mgr* pools = &rig.m.w.heap;
      static float sum[13];
      static std::int32_t count;
      for (int q = 0; q < 13; ++q) sum[q] = 40.0f * static_cast<float>(q);
      count = 40;
      eva_data_mgr_i* dm = &rig.m.w.tree;
      speechproc::set_ptr_content(pools, rig.m.w.make_node("NODE_VADM_CMN_MEAN"), dm, sum);
      DOMElement* cnt = rig.m.w.make_node("NODE_VADM_FRAME_CNT");
      put_slot_data(pools, cnt, dm, &count);
      put_heap_value(pools, "NODE_EVAD_MEAN_END_MARGIN", cnt, static_cast<std::int32_t>(c.margin), 0);
    });
    r.feed_to(152);
    ASSERT_TRUE(r.s.mfcc_established());
    EXPECT_EQ(r.s.mfcc_mean().carried, c.taken ? 40 : 0);
    if (c.taken) {
      // (the taken-over sum + frames 100..150) / (40 + 51)
      for (int q = 0; q < 13; ++q)
        EXPECT_NEAR(r.s.mfcc_running_mean()[q], (40.0 * q + 51 * raw_mean(100, 151, q)) / 91.0, 1e-3) << q;
    } else {
      expect_mean(r.s.mfcc_running_mean(), 100, 151, "own frames only");
    }
    // The filter-bank pass never takes it over.
    EXPECT_EQ(r.s.ftbk_mean().carried, 0);
  }
}

TEST(MfccOn2mvadCmn, TheLastSegmentOfTheFinalRunJoinsTheMean) {
  mvad_rig r(between(100, 1000));
  r.feed_to(400);
  EXPECT_TRUE(r.s.bounds()->segments.empty());
  ASSERT_EQ(r.s.final_run(0), 0);
  ASSERT_EQ(r.s.bounds()->segments.size(), 1u);
  const auto seg = r.s.bounds()->segments.front();
  EXPECT_EQ(seg.first, 100);
  EXPECT_EQ(r.s.mfcc_mean().summed, seg.second - 100);
  expect_mean(r.s.mfcc_running_mean(), 100, seg.second, "last segment");
  EXPECT_EQ(r.second().size(), 400 * k_mfcc);
  EXPECT_EQ(speechproc::all_frames(r.s.second_ftbk()).size(), 400 * k_ftbk);
}

TEST(MfccOn2mvadCmn, TheFilterBanksFollowTheSameBoundsAndTheOutputsReplaceTheFirstPass) {
  mvad_rig r([](int k) { return (k >= 60 && k < 130) || (k >= 230 && k < 300); });
  r.feed_to(420);
  ASSERT_EQ(r.s.final_run(0), 0);
  EXPECT_EQ(r.s.ftbk_mean().summed, r.s.mfcc_mean().summed);
  for (int c = 0; c < 40; ++c) {
    double sum = 0;
    int n = 0;
    for (int k = 0; k < 420; ++k)
      if ((k >= 60 && k < 130) || (k >= 230 && k < 300)) sum += raw_value(k, c, 2), ++n;
    EXPECT_NEAR(r.s.ftbk_mean().mean[c], sum / n, 1e-3) << c;
  }
  EXPECT_EQ(r.m.features("NODE_WORKED_MFCC"), r.s.second_mfcc());
  EXPECT_EQ(r.m.features("NODE_WORKED_FTBK"), r.s.second_ftbk());
  EXPECT_EQ(r.m.bounds("NODE_WORKED_VAD_BOUND"), r.s.bounds());
}

TEST(MfccOn2mvadCmn, AMissingInputNodeFailsTheFirstRun) {
  pexapi_test::test_log log;
  speech_test::mfcc_world m;
  ASSERT_EQ(m.load_cfg(), 0);
  speechproc::mfcc_on_2mvad_cmn s;
  s.set_submod_data(&m.data);
  ASSERT_EQ(s.init(), 0);
  ASSERT_EQ(s.ready(), 0);
  EXPECT_EQ(static_cast<unsigned>(s.first_run(0)), 0x80000000u);
  EXPECT_NE(log.text().find("speechproc::mfcc_on_2mvad_cmn::first_run update_worked_data failed!"), std::string::npos);
}

}  // namespace mfcc_on_2mvad_cmn_test
