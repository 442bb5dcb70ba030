// Benchmark: the speaker adaptation and the reading-position tracking in process, over the staged English CI model and espeak-ng speech (figures in
// docs/performance.md):
//  - adaptation: "adp" ("sent_segment", global) over a 60 s reading (the build's 7.2 s reading nine
//    times, its aligned phones as the recognition tree), first_run and final_run;
//  - tracking: "auto_track" over the 10 s reading fed in 100 ms chunks: time per chunk, and the
//    delay in audio from a word's last frame to the chunk whose run reports it finished.
//
//  - tone evaluation: "tone_evaluate" ("zp") of one syllable of a generated rising contour with
//    the five-model tone set of the unit tests and with the home's fitted set (tools/tonemodel),
//    the whole final_run (an upper bound per syllable).
//
//   adapt_track_bench [--gtest_filter=...]
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/data/feature_buffer.h"
#include "engine/data/heap/element_heap.h"
#include "engine/data/inner/user_model.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "tests/engine/decode/search/testutil/real_inputs.h"
#include "engine/decode/submods/adp.h"
#include "engine/decode/submods/auto_track.h"
#include "engine/decode/submods/fa_submods.h"
#include "tests/engine/decode/submods/testutil/fa_item.h"
#include "tests/engine/decode/submods/testutil/tone_world.h"
#include "engine/framework/getters.h"
#include "engine/res/models/matrix_res.h"
#include "tools/acmodel/refalign/features.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

const char* const k_text =
    "good morning the weather is lovely this morning open the window please she sells sea shells good morning "
    "the weather is lovely this morning";

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The reading's item.
struct bench_item : submods_test::fa_item {
  bench_item() : fa_item(k_text) {}
};

TEST(AdaptTrackBench, AdaptationOfA60SecondReading) {
  bench_item item;
  ASSERT_TRUE(item.ready);
  item.put_frames(0, item.frames.size());
  auto fa = item.make<decinvoke::online_fa>("on_1st_fa");
  ASSERT_EQ(fa->first_run(0), 0);
  ASSERT_EQ(fa->final_run(0), 0);
  const std::vector<TPathLabel> path = fa->results();
  const int n = static_cast<int>(item.frames.size());
  // Copies of the frames up to 60 s at least.
  const int copies = (6000 + n - 1) / n;
  for (int copy = 1; copy < copies; ++copy)
    for (const auto& f : item.frames) item.buffer.write(f.data(), static_cast<std::uint32_t>(f.size() * sizeof(float)));
  item.prepare_adaptation();
  eva_data_mgr_i* dm = item.paper->w.data;
  usm::user_model_t um;
  DOMElement* node = dm->create_by_path("NODE_USER_MODEL", dm->current_item(), 1, 0, 0);
  ASSERT_EQ(put_slot_data(&item.paper->w.heap, node, dm, reinterpret_cast<float*>(&um)), 0);
  paper_info_mgr rec;
  DOMElement* root = nullptr;
  heap_mgr* heap = &item.paper->w.heap;
  rec.create_root("read_chapter", &root, heap);
  for (int copy = 0; copy < copies; ++copy) submods_test::add_read_sentence(&rec, heap, path, copy * n);
  item.data.rec_trees.push_back({"on_1st_rec", &rec, 1, false});
  std::vector<double> times;
  for (int run = 0; run < 3; ++run) {
    item.data.user_model_updated = false;
    auto adapt = item.make<decinvoke::adp>("adp");
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(adapt->first_run(0), 0);
    ASSERT_EQ(adapt->final_run(0), 0);
    times.push_back(ms_since(t0));
    ASSERT_TRUE(item.data.user_model_updated);
    EXPECT_EQ(adapt->fini(), 0);
  }
  std::sort(times.begin(), times.end());
  std::printf("adaptation of %.1f s: median %.1f ms (min %.1f, max %.1f)\n", static_cast<double>(copies) * n / 100.0, times[1], times[0], times[2]);
}

struct chunk_events {
  static int on_event(int, int, int, void*) { return 0; }
};

TEST(AdaptTrackBench, TrackingIn100msChunks) {
  bench_item item;
  ASSERT_TRUE(item.ready);
  ASSERT_TRUE(item.prepare_tracking());
  item.data.callback = reinterpret_cast<void*>(&chunk_events::on_event);
  auto t = item.make<decinvoke::auto_track>("auto_track");
  ASSERT_EQ(t->first_run(0), 0);
  std::vector<double> chunk_ms;
  // The frame count fed when each word (by its place) was first reported finished.
  std::vector<int> fed_at(200, -1);
  std::size_t seen = 0;
  for (std::size_t f = 0; f < item.frames.size(); f += 10) {
    item.put_simp(f, f + 10);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(t->run(0), 0);
    chunk_ms.push_back(ms_since(t0));
    const auto& items = t->reported();
    for (; seen < items.size(); ++seen)
      if (items[seen].state == 2 && items[seen].word >= 0 && items[seen].word < 200 && fed_at[items[seen].word] < 0)
        fed_at[items[seen].word] = static_cast<int>(std::min(f + 10, item.frames.size()));
  }
  ASSERT_EQ(t->final_run(0), 0);
  const std::vector<decinvoke::track_item> words = decinvoke::track_report::items_of(t->final_path());
  std::vector<double> delays;
  for (const auto& w : words)
    if (w.word >= 0 && w.word < 200 && fed_at[w.word] >= 0) delays.push_back((fed_at[w.word] - w.end_frame) / 100.0);
  std::sort(chunk_ms.begin(), chunk_ms.end());
  std::sort(delays.begin(), delays.end());
  std::printf("tracking: %zu chunks, median %.2f ms, 95th %.2f ms, max %.2f ms a chunk\n", chunk_ms.size(),
              chunk_ms[chunk_ms.size() / 2], chunk_ms[chunk_ms.size() * 95 / 100], chunk_ms.back());
  if (!delays.empty())
    std::printf("tracking: %zu of %zu words finished while streaming; delay median %.2f s, max %.2f s of audio\n",
                delays.size(), words.size(), delays[delays.size() / 2], delays.back());
  EXPECT_EQ(t->fini(), 0);
}

// `home_dir` empty: the unit tests' generated five-model set; else the engine home's fitted one.
void tone_bench(const char* what, const std::string& home_dir) {
  std::vector<double> times;
  for (int run = 0; run < 40; ++run) {
    submods_test::tone_world t("zp", home_dir);
    t.paper({{"TONE2", 0, 30}});
    t.track(30, [](int f) { return 200.0f + 2.0f * static_cast<float>(f); });
    t.m = std::make_unique<decinvoke::tone_evaluate>("tone_evaluate");
    t.m->set_submod_data(&t.d);
    ASSERT_EQ(t.m->init(), 0);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(t.m->final_run(0), 0);
    times.push_back(ms_since(t0));
    ASSERT_EQ(t.text(0, "rec_tone"), "TONEs-2+s");
  }
  std::sort(times.begin(), times.end());
  std::printf("tone evaluation of one syllable (%s): median %.3f ms, max %.3f ms (40 items)\n", what,
              times[times.size() / 2], times.back());
}

TEST(AdaptTrackBench, ToneEvaluationOfOneSyllable) {
  tone_bench("generated set", "");
  tone_bench("the home's set", VEK_ENGINE_HOME "/data/zh-cn");
}

}  // namespace
