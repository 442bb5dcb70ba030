// The model-VAD sub-module over scripted worked MFCC frames: the models score a frame twice its
// first value, so a test writes the scores it wants into NODE_WORKED_MFCC.
#include "engine/speech/submodules/model_vad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/speech/featbuf/feature_buffers.h"
#include "tests/engine/speech/frontend/testutil/vad_models.h"
#include "engine/speech/submodules/submod_factory.h"
#include "tests/engine/speech/submodules/testutil/mfcc_world.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

using segs = std::vector<vad_ns::vad_endpoint::segment>;

std::vector<float> scored(std::initializer_list<std::pair<int, bool>> runs) {
  std::vector<float> f;
  for (const auto& [n, speech] : runs)
    for (int i = 0; i < n; ++i) {
      const auto frame = speech_test::frame_with_score(speech ? 4.0f : -4.0f);
      f.insert(f.end(), frame.begin(), frame.end());
    }
  return f;
}

struct vad_world {
  speech_test::mfcc_world m{0};
  mfcc_buffer* worked = nullptr;
  speechproc::model_vad v;
  vad_world() {
    alloc_custom_type(&m.w.heap, &worked);
    put_slot_data(&m.w.heap, m.w.make_node("NODE_WORKED_MFCC"), nullptr, static_cast<feature_buffer<float>*>(worked));
    // Short margins and pauses, so that small scripts show every rule.
    for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
             {"threshold", "0"}, {"min_speech_length", "3"}, {"max_speech_needcombine", "700"},
             {"margine_length", "2"}, {"max_pause", "5"}, {"min_pause", "3"}})
      m.set("model_vad\\algorithm", key, value);
  }
  int start() {
    EXPECT_EQ(m.load_cfg(), 0);
    v.set_submod_data(&m.data);
    EXPECT_EQ(v.init(), 0);
    return v.first_run(0);
  }
  void add(const std::vector<float>& frames) { speechproc::append_frames(worked, frames); }
};

// [12, 80] and [95, 140]: speech 14-77 and 97-140 with margins of 2 and pauses ended after 5.
std::vector<float> two_segments() { return scored({{14, false}, {64, true}, {19, false}, {44, true}}); }

TEST(ModelVadSubmodule, PublishesTheSegmentsAsFramesArrive) {
  vad_world t;
  ASSERT_EQ(t.start(), 0);
  const auto frames = two_segments();
  // Frames arrive in two pieces; each run decides what has arrived.
  t.add(std::vector<float>(frames.begin(), frames.begin() + 90 * 39));
  ASSERT_EQ(t.v.run(0), 0);
  EXPECT_EQ(t.v.frames_fed(), 90);
  vad_ns::vad_endpoint* published = t.m.bounds("NODE_WORKED_VAD_BOUND");
  ASSERT_NE(published, nullptr);
  EXPECT_EQ(published->segments, (segs{{12, 80}}));
  t.add(std::vector<float>(frames.begin() + 90 * 39, frames.end()));
  ASSERT_EQ(t.v.final_run(0), 0);
  EXPECT_EQ(t.v.frames_fed(), 141);
  EXPECT_EQ(published->segments, (segs{{12, 80}, {95, 140}}));
  EXPECT_EQ(t.m.w.node("NODE_WORKED_SNR_MVAD"), nullptr);
  EXPECT_FALSE(t.v.snr_pass());
}

TEST(ModelVadSubmodule, SavedListsAndTheSecondPass) {
  vad_world t;
  t.m.make_log_folder();
  t.m.set("model_vad", "save_mvad", "true");
  t.m.set("model_vad", "snr_pass", "true");
  t.m.set("model_vad\\algorithm", "max_pause_snr", "100");
  t.m.set("model_vad\\algorithm", "margine_length_snr", "2");
  t.m.set("model_vad\\algorithm", "min_speech_length_snr", "3");
  t.m.set("model_vad\\algorithm", "threshold_snr", "0");
  ASSERT_EQ(t.start(), 0);
  EXPECT_EQ(t.v.first_block().min_pause, 3);
  EXPECT_EQ(t.v.first_block().max_pause, 5);
  EXPECT_EQ(t.v.first_block().reserved, 0);
  t.add(two_segments());
  ASSERT_EQ(t.v.final_run(0), 0);
  const std::string prefix = std::to_string(t.v.instance()) + "_";
  EXPECT_EQ(testutil::ReadText(t.m.log_file(prefix + "vad_result.txt")), "[12,80]\n[95,140]\n");
  // With long pauses the second pass joins the two: one segment.
  vad_ns::vad_endpoint* snr = t.m.bounds("NODE_WORKED_SNR_MVAD");
  ASSERT_NE(snr, nullptr);
  EXPECT_EQ(snr->segments, (segs{{12, 140}}));
  EXPECT_EQ(testutil::ReadText(t.m.log_file(prefix + "vad_snr_result.txt")), "[12,140]\n");
}

TEST(ModelVadSubmodule, NoSpeech) {
  for (const bool use_all : {true, false}) {
    vad_world t;
    t.m.set("sub_module\\mvad", "no_ret_use_all", use_all ? "true" : "false");
    ASSERT_EQ(t.start(), 0);
    t.add(scored({{60, false}}));
    ASSERT_EQ(t.v.final_run(0), 0);
    EXPECT_EQ(t.m.bounds("NODE_WORKED_VAD_BOUND")->segments, (use_all ? segs{{0, 59}} : segs{})) << use_all;
  }
}

TEST(ModelVadSubmodule, AFailingFrameIsTriedAgain) {
  vad_world t;
  pexapi_test::test_log log;
  ASSERT_EQ(t.start(), 0);
  const auto frames = two_segments();
  t.add(std::vector<float>(frames.begin(), frames.begin() + 20 * 39));
  ASSERT_EQ(t.v.run(0), 0);
  // Models of another width: the next frame's input fails and is not counted.
  sres::hmm_res narrow;
  ASSERT_EQ(speech_test::load_vad_models(narrow, true, 13), 0);
  t.v.engine().load_models(&narrow);
  t.add(std::vector<float>(frames.begin() + 20 * 39, frames.end()));
  EXPECT_EQ(t.v.run(0), static_cast<int>(0x80000000u));
  EXPECT_EQ(t.v.frames_fed(), 20);
  EXPECT_NE(log.text().find("speechproc::model_vad::frame_calc mvad_proc_ input_data failed! - frame[20]"),
            std::string::npos);
  ASSERT_EQ(t.v.load_res(), 0);
  ASSERT_EQ(t.v.final_run(0), 0);
  EXPECT_EQ(t.v.frames_fed(), 141);
  EXPECT_EQ(t.m.bounds("NODE_WORKED_VAD_BOUND")->segments, (segs{{12, 80}, {95, 140}}));
}

TEST(ModelVadSubmodule, FirstRunFailures) {
  {
    speech_test::mfcc_world m(0);
    pexapi_test::test_log log;
    ASSERT_EQ(m.load_cfg(), 0);
    speechproc::model_vad v;
    v.set_submod_data(&m.data);
    ASSERT_EQ(v.init(), 0);
    EXPECT_EQ(v.first_run(0), -1);
    EXPECT_NE(log.text().find("speechproc::model_vad::update_worked_data worked_mfcc_node is NULL!"),
              std::string::npos);
  }
  vad_world t;
  pexapi_test::test_log log;
  t.m.set("sub_module\\res", "mvad_hmm", "missing");
  EXPECT_EQ(t.start(), 1294);
  EXPECT_NE(log.text().find("speechproc::model_vad::load_res Cannot find res hmm_for_vad"), std::string::npos);
}

TEST(ModelVadSubmodule, TheFactoryMakesIt) {
  speechproc::speechproc_submod_factory f;
  speechproc::sub_module_i* m = f.create("model_vad");
  ASSERT_NE(m, nullptr);
  EXPECT_NE(dynamic_cast<speechproc::model_vad*>(m), nullptr);
  delete m;
}

}  // namespace
