// The online MFCC sub-module with the simple delayed mean: its own front-end settings and reader,
// the one estimate of the mean from the prior and the first delay_time frames, and what it
// publishes.
#include "engine/speech/submodules/mfcc_on_simp_cmn.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/speech/submodules/testutil/mfcc_world.h"

namespace mfcc_on_simp_cmn_test {

constexpr std::size_t k_frame = 39;

// The sub-module with a prior mean of the test's choosing (null: the configured one).
class simp : public speechproc::mfcc_on_simp_cmn {
 public:
  void use_prior(const float* m) { initial_mean_ = m; }
};

struct simp_rig {
  speech_test::mfcc_world m;
  simp s;
  explicit simp_rig(int delay) {
    m.set("mfcc_on_simp_cmn\\cmn", "delay_time", std::to_string(delay));
    m.set("mfcc_trk", "CEPLIFTER", "10");
    EXPECT_EQ(m.load_cfg(), 0);
    s.set_submod_data(&m.data);
    EXPECT_EQ(s.init(), 0);
    EXPECT_EQ(s.ready(), 0);
    EXPECT_EQ(s.first_run(0), 0);
  }
};

// 10 ms frames of a signal whose loudness drifts (frames: (samples - 400) / 160 + 1).
std::vector<std::int16_t> drifting(int frames) { return speech_test::burst(0, (frames - 1) * 160 + 400, 0, 5000); }

TEST(MfccOnSimpCmn, MoreDelayThanFramesWritesNothingBeforeTheFinalRun) {
  simp_rig r(100);
  r.m.write_audio(drifting(80));
  ASSERT_EQ(r.s.run(0), 0);
  EXPECT_TRUE(r.m.frames("NODE_SIMP_MFCC").empty());
  ASSERT_EQ(r.s.final_run(0), 0);
  const std::vector<float> out = r.m.frames("NODE_SIMP_MFCC");
  const std::vector<float> raw = speechproc::all_frames(r.s.ori_mfcc());
  ASSERT_EQ(out.size(), 80 * k_frame);
  ASSERT_EQ(raw.size(), out.size());
  // The final flush: (50 m0 + the sum of the frames there) / (frames + 50).
  const float* m0 = r.s.initial_mean();
  for (int q = 0; q < 13; ++q) {
    double sum = 50.0 * m0[q];
    for (int f = 0; f < 80; ++f) sum += raw[f * k_frame + q];
    const double mu = sum / 130.0;
    for (int f = 0; f < 80; f += 9) EXPECT_NEAR(out[f * k_frame + q], raw[f * k_frame + q] - mu, 1e-3 * (1 + std::abs(mu))) << f;
  }
}

TEST(MfccOnSimpCmn, OneMeanFromThePriorAndTheFirstFramesServesEveryFrame) {
  // The true mean of the first 60 frames, from a first pass over the same audio.
  std::vector<float> truth(13);
  {
    simp_rig r(60);
    r.m.write_audio(drifting(300));
    ASSERT_EQ(r.s.run(0), 0);
    const std::vector<float> raw = speechproc::all_frames(r.s.ori_mfcc());
    for (int q = 0; q < 13; ++q) {
      double sum = 0;
      for (int f = 0; f < 60; ++f) sum += raw[f * k_frame + q];
      truth[q] = static_cast<float>(sum / 60.0);
    }
  }
  simp_rig r(60);
  r.s.use_prior(truth.data());
  r.m.write_audio(drifting(300));
  ASSERT_EQ(r.s.run(0), 0);
  // Frames leave online once their deltas are known.
  EXPECT_GT(r.m.frames("NODE_SIMP_MFCC").size(), 200 * k_frame);
  ASSERT_EQ(r.s.final_run(0), 0);
  const std::vector<float> out = r.m.frames("NODE_SIMP_MFCC");
  const std::vector<float> raw = speechproc::all_frames(r.s.ori_mfcc());
  ASSERT_EQ(out.size(), raw.size());
  // mu = m0 when m0 is the true mean, and the same mu for the drifting frames after.
  for (std::size_t f = 0; f < raw.size() / k_frame; f += 11)
    for (int q = 0; q < 13; ++q)
      EXPECT_NEAR(out[f * k_frame + q], raw[f * k_frame + q] - truth[q], 1e-3 * (1 + std::abs(truth[q]))) << f << " " << q;
}

TEST(MfccOnSimpCmn, ItsOwnSettingsAndOnlyItsNode) {
  simp_rig r(30);
  EXPECT_EQ(r.s.cfg_record().CEPLIFTER, 10);  // section mfcc_trk, not mfcc (22)
  EXPECT_EQ(r.s.delay_time(), 30);
  ASSERT_NE(r.m.w.node("NODE_SIMP_MFCC"), nullptr);
  EXPECT_EQ(r.m.w.node("NODE_ORI_MFCC"), nullptr);
  EXPECT_EQ(r.m.w.node("NODE_WORKED_MFCC"), nullptr);
  EXPECT_NE(r.m.worked()->find_reader("formfcc_trk"), nullptr);
}

}  // namespace mfcc_on_simp_cmn_test
