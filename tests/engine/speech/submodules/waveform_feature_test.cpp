// The waveform amplitude sub-module over an evaluation tree: one value per 400-sample frame
// every 160 samples, published in NODE_WAV_AMPLITUDE, a list per item.
#include "engine/speech/submodules/waveform_feature.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/data/heap/element_heap.h"
#include "tests/engine/speech/module/testutil/speech_world.h"
#include "engine/speech/submodules/submod_data.h"
#include "engine/speech/submodules/submod_factory.h"

namespace {

// The sign flips at each sample, starting with +amp: n = 3, amp = 1000 gives 1000, -1000, 1000. An
// even-length frame therefore averages zero while every sample has magnitude amp, the value the
// tests expect back.
std::vector<std::int16_t> alternating(int n, int amp) {
  std::vector<std::int16_t> s(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) s[i] = static_cast<std::int16_t>(i % 2 ? -amp : amp);
  return s;
}

// The list the item's NODE_WAV_AMPLITUDE holds, or null.
int32_list* published(speech_test::world& w) {
  DOMElement* node = w.node("NODE_WAV_AMPLITUDE");
  int32_list* list = nullptr;
  // A missing node and a failed slot read both come back as null, so callers check one condition.
  if (!node || get_slot_data(static_cast<eva_data_mgr_i*>(&w.tree), node, &list) != 0) return nullptr;
  return list;
}

// Members are destroyed in reverse order, so the module goes before the submod_data and the tree
// it was given.
struct amplitude_world {
  speech_test::world w;
  speechproc::submod_data data;
  speechproc::waveform_feature m;
  audio_buffer* worked = nullptr;
  amplitude_world() {
    data.data_mgr = &w.tree;
    m.set_submod_data(&data);
    w.put_item_audio();
    worked = static_cast<audio_buffer*>(nullptr);
    // The pointer refers to the buffer in the tree, so audio a test writes through it is what the
    // module reads.
    get_slot_data(static_cast<eva_data_mgr_i*>(&w.tree), w.node("NODE_WORKED_WAV"), &worked);
  }
};

TEST(WaveformFeature, OneValuePerWholeFrame) {
  struct row {
    int samples;
    int amp;
    std::vector<std::int32_t> want;
  };
  // 399 samples give an empty list, not a missing one. 400 fill one frame and 560 fill two: (560 -
  // 400) / 160 + 1. Silence still gets a value per frame.
  for (const row& r : {row{399, 1000, {}}, row{400, 1000, {1000}}, row{560, 1000, {1000, 1000}},
                       row{560, 0, {0, 0}}}) {
    amplitude_world a;
    ASSERT_EQ(a.m.init(), 0);
    ASSERT_EQ(a.m.ready(), 0);
    const auto s = alternating(r.samples, r.amp);
    // write() takes a length in bytes, two per sample.
    ASSERT_EQ(a.worked->write(s.data(), static_cast<std::uint32_t>(s.size() * 2)), 0);
    ASSERT_EQ(a.m.first_run(0), 0);
    ASSERT_EQ(a.m.final_run(0), 0);
    int32_list* list = published(a.w);
    ASSERT_NE(list, nullptr) << r.samples;
    EXPECT_EQ(*list, r.want) << r.samples;
    EXPECT_EQ(a.m.fini(), 0);
  }
}

TEST(WaveformFeature, ConstantAudioArrivingInPiecesGivesZeros) {
  amplitude_world a;
  ASSERT_EQ(a.m.init(), 0);
  ASSERT_EQ(a.m.ready(), 0);
  ASSERT_EQ(a.m.first_run(0), 0);
  const std::vector<std::int16_t> constant(320, 1000);
  // Each block is 320 samples, shorter than a frame, so every frame spans blocks: none is complete
  // after the first, two after the second (640 samples).
  for (int block = 0; block < 5; ++block) {
    a.worked->write(constant.data(), 640);
    ASSERT_EQ(a.m.run(0), 0);
  }
  ASSERT_EQ(a.m.final_run(0), 0);
  // 1600 samples: (1600 - 400) / 160 + 1 frames.
  EXPECT_EQ(*published(a.w), int32_list(8, 0));
}

TEST(WaveformFeature, EachItemGetsItsOwnList) {
  amplitude_world a;
  const char* items[] = {"eval\\item", "eval\\second"};
  ASSERT_EQ(a.w.tree.set_items(items, 2), 0);
  ASSERT_EQ(a.w.tree.select_item(0), 0);
  a.w.put_item_audio();
  ASSERT_EQ(a.m.init(), 0);
  ASSERT_EQ(a.m.ready(), 0);
  const auto first = alternating(400, 500);
  // The constructor fetched its pointer before the items were set, so it is read again for the
  // selected item.
  get_slot_data(static_cast<eva_data_mgr_i*>(&a.w.tree), a.w.node("NODE_WORKED_WAV"), &a.worked);
  a.worked->write(first.data(), 800);
  ASSERT_EQ(a.m.first_run(0), 0);
  ASSERT_EQ(a.m.final_run(0), 0);
  int32_list* one = published(a.w);
  ASSERT_NE(one, nullptr);

  ASSERT_EQ(a.w.tree.select_item(1), 0);
  a.w.put_item_audio();
  // init() runs once, but ready() is repeated after each change of item.
  ASSERT_EQ(a.m.ready(), 0);
  const auto second = alternating(560, 2000);
  a.m.worked_audio()->write(second.data(), 1120);
  ASSERT_EQ(a.m.first_run(0), 0);
  ASSERT_EQ(a.m.final_run(0), 0);
  int32_list* two = published(a.w);
  ASSERT_NE(two, nullptr);
  EXPECT_NE(one, two);
  // Checked after the second item has run, so this also shows that its results left the first list
  // untouched.
  EXPECT_EQ(*one, int32_list{500});
  EXPECT_EQ(*two, (int32_list{2000, 2000}));
}

TEST(WaveformFeature, FirstRunWithoutWorkedAudioFails) {
  // A bare world is used because amplitude_world would put the audio in place.
  speech_test::world w;
  pexapi_test::test_log log;
  speechproc::submod_data data;
  data.data_mgr = &w.tree;
  speechproc::waveform_feature m;
  m.set_submod_data(&data);
  ASSERT_EQ(m.init(), 0);
  EXPECT_NE(m.first_run(0), 0);
  EXPECT_NE(log.text().find("speechproc::waveform_feature::first_run update_worked_data failed!"), std::string::npos);
  // The failed start must not leave an output node behind.
  EXPECT_EQ(w.node("NODE_WAV_AMPLITUDE"), nullptr);
}

TEST(WaveformFeature, TheFactoryMakesIt) {
  speechproc::speechproc_submod_factory f;
  speechproc::sub_module_i* m = f.create("waveform_feature");
  ASSERT_NE(m, nullptr);
  EXPECT_NE(dynamic_cast<speechproc::waveform_feature*>(m), nullptr);
  // The caller owns what create() returns.
  delete m;
}

}  // namespace
