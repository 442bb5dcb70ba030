// The feature manager on an evaluation tree: its initial means, the added noise, frames held back
// until speech, and the online and offline mean normalisation.
#include "engine/speech/submodules/ftr_mngr_cn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/res/lexical/data_res.h"
#include "tests/engine/speech/frontend/testutil/noise_resource.h"
#include "engine/speech/submodules/submod_factory.h"
#include "tests/engine/speech/submodules/testutil/mfcc_world.h"
#include "engine/speech/submodules/tree_routines.h"

namespace {

using speech_test::mfcc_world;

// The manager's world with a "white_noise" resource in package "zh-cn".
struct manager_world {
  // Members are destroyed in reverse order, so the manager f goes first, while the tree, the noise
  // resource and the package that refers to that resource by pointer still exist. Keep f last.
  mfcc_world m;
  sres::binary_data_res noise;
  fake_res::pack zh{"zh-cn"};
  speechproc::ftr_mngr_cn f;
  manager_world() {
    std::vector<std::int16_t> samples(4000);
    // A repeatable sequence within -1000 to 1000: sample 0 is -1000 and sample 1 is 7919 % 2001 -
    // 1000 = 916.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>((i * 7919) % 2001 - 1000);
    EXPECT_EQ(speech_test::load_noise(&noise, samples), 0);
    noise.set_name("white_noise");
    noise.set_type(21);
    zh.resources["white_noise"] = &noise;
    m.add_package(&zh);
  }
  // Returns the code of init() if that fails, else that of first_run(). The configuration is
  // loaded here, so a test sets its keys before calling this.
  int start() {
    EXPECT_EQ(m.load_cfg(), 0);
    f.set_submod_data(&m.data);
    if (const int rc = f.init()) return rc;
    EXPECT_EQ(f.ready(), 0);
    return f.first_run(0);
  }
  std::size_t frames(const char* node) { return m.frames(node).size() / 39; }
};

TEST(FtrMngrCn, InitialMeansOfTheManager) {
  for (const auto& [name, rc] : std::vector<std::pair<const char*, int>>{
           {"initial_cmn_en_exam", 0}, {"initial_cmn_cn_study", 0}, {"initial_cmn_en_simu", 0},
           {"initial_cmn_en_study_rnn", 23}}) {
    manager_world t;
    t.m.set("mfcc\\cmn", "initial_cmn_name", name);
    EXPECT_EQ(t.start(), rc) << name;
  }
}

TEST(FtrMngrCn, NoiseIsAddedAtItsFixedScale) {
  manager_world t;
  t.m.set("mfcc", "ADDNOISE", "true");
  t.m.set("ftr_mngr_cn\\strategy", "need_calc_noise_rate", "false");
  t.m.set("ftr_mngr_cn\\strategy", "default_noise_rate", "5.0");
  ASSERT_EQ(t.start(), 0);
  // The same literal is passed to the bare front end below, so the two must change together.
  EXPECT_FLOAT_EQ(t.f.noise_scale(), 470.1701f);
  const auto audio = speech_test::burst(4000, 8000, 4000);
  t.m.write_audio(audio);
  ASSERT_EQ(t.f.run(0), 0);
  ASSERT_EQ(t.f.final_run(0), 0);
  // The front end fed the same frames with that scale.
  mfcc_cfg cfg = t.f.frontend()->cfg();
  mfcc_ns::mfcc front;
  front.set_noise_finder(pexa::find_binary_data_res);
  ASSERT_EQ(front.init(&cfg), 0);
  mfcc_buffer want;
  front.set_mfcc_frame_callback(
      [](mfcc_ns::frame_record* r, void* o) {
        static_cast<mfcc_buffer*>(o)->write(r->stat, 39 * sizeof(float));
        return 0;
      },
      &want);
  front.start_input();
  // Whole windows of 400 samples, 160 apart, and no padded tail: 16000 samples give 98 windows,
  // the last starting at 15520.
  for (std::size_t at = 0; at + 400 <= audio.size(); at += 160) front.input_data(audio.data() + at, 470.1701f);
  front.end_input();
  EXPECT_EQ(t.m.frames("NODE_ORI_MFCC"), speechproc::all_frames(&want));
}

TEST(FtrMngrCn, HeldBackFramesEndAsWithoutHoldingBack) {
  std::vector<float> held, direct;
  for (const bool hold : {true, false}) {
    manager_world t;
    t.m.set("mfcc", "ADDNOISE", "true");
    t.m.set("ftr_mngr_cn\\strategy", "need_calc_noise_rate", hold ? "true" : "false");
    ASSERT_EQ(t.start(), 0);
    // The first 12000 samples fall inside the 16000 quiet ones, so the first run of the holding
    // manager meets no speech.
    const auto audio = speech_test::burst(16000, 16000, 8000);
    // Silence first: held back, nothing computed yet.
    t.m.write_audio(std::vector<std::int16_t>(audio.begin(), audio.begin() + 12000));
    ASSERT_EQ(t.f.run(0), 0);
    if (hold) EXPECT_EQ(t.frames("NODE_ORI_MFCC"), 0u);
    t.m.write_audio(std::vector<std::int16_t>(audio.begin() + 12000, audio.end()));
    ASSERT_EQ(t.f.run(0), 0);
    ASSERT_EQ(t.f.final_run(0), 0);
    (hold ? held : direct) = t.m.frames("NODE_ORI_MFCC");
  }
  // Two empty results would compare equal, so the direct run must have produced frames before the
  // comparison means anything.
  ASSERT_FALSE(direct.empty());
  EXPECT_EQ(held, direct);
}

TEST(FtrMngrCn, OnlineAndOfflineMeans) {
  {
    manager_world t;
    t.m.set("ftr_mngr_cn\\cmn", "online_cmn", "true");
    t.m.set("ftr_mngr_cn\\cmn", "delay_time", "50");
    ASSERT_EQ(t.start(), 0);
    const auto audio = speech_test::burst(8000, 16000, 8000);
    // 40 steps of 160 are 6400 samples, which hold only 38 whole windows of 400. That is short of
    // the delay of 50, so raw frames appear but no normalised ones.
    t.m.write_audio(std::vector<std::int16_t>(audio.begin(), audio.begin() + 160 * 40));
    ASSERT_EQ(t.f.run(0), 0);
    EXPECT_GT(t.frames("NODE_ORI_MFCC"), 0u);
    EXPECT_EQ(t.frames("NODE_WORKED_MFCC"), 0u);  // the start window is not full
    t.m.write_audio(std::vector<std::int16_t>(audio.begin() + 160 * 40, audio.end()));
    ASSERT_EQ(t.f.run(0), 0);
    const std::size_t raw = t.frames("NODE_ORI_MFCC");
    // 56 is the start window of 50 plus the 6 frames of lookahead, enough for normalised frames to
    // have begun.
    ASSERT_GE(raw, 56u);
    EXPECT_EQ(t.frames("NODE_WORKED_MFCC"), raw - 6);  // frame k once frame k + 6 is there
    // The last 6 frames have no later frames to wait for, so the final run has to release them.
    ASSERT_EQ(t.f.final_run(0), 0);
    EXPECT_EQ(t.frames("NODE_WORKED_MFCC"), t.frames("NODE_ORI_MFCC"));
  }
  manager_world t;
  t.m.set("ftr_mngr_cn\\cmn", "online_cmn", "false");
  ASSERT_EQ(t.start(), 0);
  t.m.write_audio(speech_test::burst(8000, 16000, 8000));
  ASSERT_EQ(t.f.run(0), 0);
  // The offline mean needs the whole recording, so nothing normalised may appear before the final
  // run.
  EXPECT_EQ(t.frames("NODE_WORKED_MFCC"), 0u);
  ASSERT_EQ(t.f.final_run(0), 0);
  const std::vector<float> raw = t.m.frames("NODE_ORI_MFCC"), worked = t.m.frames("NODE_WORKED_MFCC");
  ASSERT_EQ(raw.size(), worked.size());
  double mean = 0;
  // The step of 39 visits the first value of each frame, giving that coefficient's mean over the
  // recording. It is summed in double, hence the tolerance in the comparison.
  for (std::size_t f = 0; f < raw.size(); f += 39) mean += raw[f];
  mean /= static_cast<double>(raw.size() / 39);
  EXPECT_NEAR(worked[0], raw[0] - mean, 1e-3);
}

TEST(FtrMngrCn, TheFactoryMakesIt) {
  speechproc::speechproc_submod_factory f;
  speechproc::sub_module_i* m = f.create("ftr_mngr_cn");
  ASSERT_NE(m, nullptr);
  EXPECT_NE(dynamic_cast<speechproc::ftr_mngr_cn*>(m), nullptr);
  // The factory hands over a raw pointer that the caller owns.
  delete m;
}

}  // namespace
