// The pitch sub-module over an evaluation tree: the unprocessed audio in 160-sample blocks, one
// (pitch, delta, acceleration) frame per 10 ms in NODE_PITCH at the final run.
#include "engine/speech/submodules/pitch_base.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/speech/featbuf/feature_buffers.h"
#include "tests/engine/speech/frontend/testutil/signals.h"
#include "engine/speech/submodules/submod_factory.h"
#include "tests/engine/speech/submodules/testutil/mfcc_world.h"

namespace {

struct pitch_world {
  speech_test::mfcc_world m;
  speechproc::pitch_base s;
  pitch_world() {
    EXPECT_EQ(m.load_cfg(), 0);
    s.set_submod_data(&m.data);
  }
  audio_buffer* ori() {
    audio_buffer* b = nullptr;
    get_slot_data(static_cast<eva_data_mgr_i*>(&m.w.tree), m.w.node("NODE_ORI_WAV"), &b);
    return b;
  }
  void write(const std::int16_t* s, std::size_t n) {
    if (n) ori()->write(s, static_cast<std::uint32_t>(n * 2));
  }
  // The pitch values (first value of every frame) NODE_PITCH holds.
  std::vector<float> pitch() {
    std::vector<float> out;
    const std::vector<float> all = m.frames("NODE_PITCH");
    for (std::size_t i = 0; i + 2 < all.size(); i += 3) out.push_back(all[i]);
    return out;
  }
};

TEST(PitchBase, OneFramePerTenMillisecondsAtTheFinalRun) {
  struct row {
    int samples;
    std::size_t frames;
  };
  // Under 160 samples no block is taken; the end of input still gives the six end frames.
  for (const row& r : {row{100, 6}, row{1120, 7}, row{16000, 100}}) {
    pitch_world p;
    ASSERT_EQ(p.s.init(), 0);
    ASSERT_EQ(p.s.ready(), 0);
    ASSERT_EQ(p.s.first_run(0), 0);
    const auto tone = speech_test::tone(200, r.samples / 16000.0);
    p.write(tone.data(), tone.size());
    ASSERT_EQ(p.s.run(0), 0);
    EXPECT_EQ(p.s.blocks_fed(), r.samples / 160);
    EXPECT_TRUE(p.pitch().empty()) << "values come at the final run";
    ASSERT_EQ(p.s.final_run(0), 0);
    const auto values = p.pitch();
    ASSERT_EQ(values.size(), r.frames) << r.samples;
    if (r.frames == 100) EXPECT_NEAR(values[40], 200.0f, 1.0f);
    EXPECT_EQ(values.back(), 0.0f);
    // The published buffer is a pitch buffer: three values per frame.
    feature_buffer<float>* published = p.m.features("NODE_PITCH");
    ASSERT_NE(published, nullptr);
    EXPECT_EQ(published, static_cast<feature_buffer<float>*>(p.s.buffer()));
    EXPECT_EQ(published->dim() * published->order(), 3);
    EXPECT_EQ(p.s.clear(), 0);
    EXPECT_EQ(p.s.fini(), 0);
  }
}

TEST(PitchBase, AudioInPiecesGivesTheSameFrames) {
  const auto sweep = speech_test::chirp(120, 260, 1.5);
  std::vector<float> whole;
  {
    pitch_world p;
    p.s.init();
    p.s.ready();
    ASSERT_EQ(p.s.first_run(0), 0);
    p.write(sweep.data(), sweep.size());
    ASSERT_EQ(p.s.final_run(0), 0);
    whole = p.m.frames("NODE_PITCH");
  }
  pitch_world p;
  p.s.init();
  p.s.ready();
  ASSERT_EQ(p.s.first_run(0), 0);
  const std::size_t pieces[] = {1, 159, 161, 7, 1000, 333};
  for (std::size_t at = 0, k = 0; at < sweep.size(); ++k) {
    const std::size_t n = std::min(pieces[k % 6], sweep.size() - at);
    p.write(&sweep[at], n);
    at += n;
    ASSERT_EQ(p.s.run(0), 0);
  }
  ASSERT_EQ(p.s.final_run(0), 0);
  EXPECT_EQ(p.m.frames("NODE_PITCH"), whole);
  EXPECT_EQ(whole.size(), 3u * (94 + 50 + 6));
}

TEST(PitchBase, ASecondItemStartsAfresh) {
  pitch_world p;
  const char* items[] = {"eval\\item", "eval\\second"};
  ASSERT_EQ(p.m.w.tree.set_items(items, 2), 0);
  ASSERT_EQ(p.m.w.tree.select_item(0), 0);
  p.m.w.put_item_audio();
  ASSERT_EQ(p.s.init(), 0);
  ASSERT_EQ(p.s.ready(), 0);
  ASSERT_EQ(p.s.first_run(0), 0);
  const auto low = speech_test::tone(150, 0.5);
  p.write(low.data(), low.size());
  ASSERT_EQ(p.s.final_run(0), 0);
  const auto first = p.pitch();
  ASSERT_EQ(first.size(), 50u);
  ASSERT_EQ(p.s.clear(), 0);

  ASSERT_EQ(p.m.w.tree.select_item(1), 0);
  p.m.w.put_item_audio();
  ASSERT_EQ(p.s.ready(), 0);
  ASSERT_EQ(p.s.first_run(0), 0);
  const auto high = speech_test::tone(250, 1.0);
  p.write(high.data(), high.size());
  ASSERT_EQ(p.s.final_run(0), 0);
  const auto second = p.pitch();
  ASSERT_EQ(second.size(), 100u);
  EXPECT_NEAR(second[20], 250.0f, 1.5f);
  EXPECT_NEAR(first[20], 150.0f, 1.0f);
}

TEST(PitchBase, FirstRunWithoutAudioFails) {
  speech_test::mfcc_world m;
  pexapi_test::test_log log;
  ASSERT_EQ(m.load_cfg(), 0);
  speech_test::world bare;
  speechproc::submod_data data = m.data;
  data.data_mgr = &bare.tree;
  speechproc::pitch_base s;
  s.set_submod_data(&data);
  ASSERT_EQ(s.init(), 0);
  EXPECT_NE(s.first_run(0), 0);
  EXPECT_NE(log.text().find("speechproc::pitch_base::first_run update_worked_data failed!"), std::string::npos);
  EXPECT_EQ(bare.node("NODE_PITCH"), nullptr);
}

TEST(PitchBase, SavePitchWritesTheBufferAsText) {
  pitch_world p;
  p.m.set("pitch_base", "save_pitch", "true");
  ASSERT_EQ(p.m.load_cfg(), 0);
  p.m.make_log_folder();
  ASSERT_EQ(p.s.init(), 0);
  ASSERT_EQ(p.s.ready(), 0);
  ASSERT_EQ(p.s.first_run(0), 0);
  const auto tone = speech_test::tone(200, 0.5);
  p.write(tone.data(), tone.size());
  ASSERT_EQ(p.s.final_run(0), 0);
  // 50 frames of three values: 150 values, 39 to a line.
  namespace fs = std::filesystem;
  std::string dump;
  for (const auto& e : fs::directory_iterator(p.m.home() + "/log")) {
    if (e.path().filename().string().find("_ori_pitch.mfc") != std::string::npos) dump = e.path();
  }
  ASSERT_FALSE(dump.empty());
  std::ifstream in(dump);
  std::string line;
  std::vector<int> per_line;
  int values = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    float v;
    int n = 0;
    while (ls >> v) ++n;
    if (n) per_line.push_back(n);
    values += n;
  }
  EXPECT_EQ(values, 150);
  ASSERT_FALSE(per_line.empty());
  EXPECT_EQ(per_line.front(), 39);
}

TEST(PitchBase, TheFactoryMakesIt) {
  speechproc::speechproc_submod_factory f;
  speechproc::sub_module_i* m = f.create("pitch_base");
  ASSERT_NE(m, nullptr);
  EXPECT_NE(dynamic_cast<speechproc::pitch_base*>(m), nullptr);
  delete m;
}

}  // namespace
