// The decoder wrappers: the base answers, the placeholder, the built-in wrapper's settings and
// item run over a small network, its offline re-search, and the choice by model form.
#include "engine/decode/submods/decoder_wrappers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/data/feature_buffer.h"
#include "engine/decode/search/network_mngr.h"
#include "engine/decode/search/network_mngr_eot.h"
#include "tests/engine/decode/search/testutil/small_search.h"
#include "engine/res/acoustic/hmm_res.h"

namespace {

using namespace small_search;
using decinvoke_family::create_decoder;
using decinvoke_family::decinvoke_dec1_dec;
using decinvoke_family::decinvoke_decoder_base;
using decinvoke_family::decinvoke_wfst_dec;
using decinvoke_family::frame_record;

constexpr int k_fail = static_cast<int>(0x80000000u);

// A manager that hands out a block the test built.
struct fixed_manager : network_mngr {
  net_head* net = nullptr;
  net_head* get_network() override { return net; }
};

struct two_phone_item {
  model_set set;
  std::unique_ptr<net_block> net;
  fixed_manager mngr;
  std::vector<std::vector<float>> frames;
  two_phone_item() {
    const auto* a = set.add("a", 5, {frame_of(0.0f), frame_of(0.2f), frame_of(0.4f)}, std::log(0.6f), std::log(0.4f));
    const auto* b = set.add("b", 5, {frame_of(1.0f), frame_of(1.2f), frame_of(1.4f)}, std::log(0.7f), std::log(0.3f));
    net = make_net({{{3, nullptr, "start"}, {1, a, "a"}, {1, b, "b"}, {4, nullptr, "end"}},
                    {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}}});
    mngr.net = net->head;
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    for (int f = 0; f < 24; ++f) {
      const float base = f < 10 ? 0.2f * (f / 3) : 1.0f + 0.2f * ((f - 10) / 5);
      std::vector<float> x(39);
      for (auto& v : x) v = base + noise(rng);
      frames.push_back(x);
    }
  }
};

std::vector<std::string> names(const std::vector<TPathLabel>& path) {
  std::vector<std::string> out;
  for (const auto& r : path) out.push_back(r.label);
  return out;
}

TEST(DecoderWrappers, PlaceholderAnswersAsTheBase) {
  decinvoke_wfst_dec w;
  decinvoke_decoder_base& b = w;
  std::vector<TPathLabel> path(2);
  frame_record fr{nullptr, nullptr, 0};
  EXPECT_EQ(b.open(), k_fail);
  EXPECT_EQ(b.start(), k_fail);
  EXPECT_EQ(b.process_feature(&fr), k_fail);
  EXPECT_EQ(b.stop(), k_fail);
  EXPECT_EQ(b.end_search(&path), k_fail);
  EXPECT_EQ(path.size(), 2u);  // untouched
  EXPECT_EQ(b.set_callback(1, nullptr, nullptr), 0);
  EXPECT_EQ(b.offline_search(&path, -1, -1), 0);
  EXPECT_EQ(b.op_32(), 0);
  EXPECT_EQ(b.calc_label_score(nullptr, nullptr, 0, 0, 0), 0.0f);
  EXPECT_EQ(w.wfst_42(), 0);
  EXPECT_EQ(w.wfst_46(), 0);
}

TEST(DecoderWrappers, BuiltInInitialValuesAndResources) {
  decinvoke_dec1_dec w;
  EXPECT_EQ(w.scale(), 1.0f);
  EXPECT_EQ(w.mode(), -1);
  EXPECT_EQ(w.dimension(), 13);
  EXPECT_EQ(w.value_25(), 1);
  int x = 0;
  EXPECT_EQ(w.set_res(2, &x), 6);
  EXPECT_EQ(w.set_res(7, &x), 6);
  sres::hmm_res set;
  EXPECT_EQ(w.set_res(1, static_cast<sres::hmm_res_i*>(&set)), 0);
  EXPECT_EQ(w.hmm(), static_cast<sres::hmm_res_i*>(&set));
  EXPECT_EQ(w.op_8(), 3);
  EXPECT_EQ(w.op_10(), 3);
  EXPECT_EQ(w.op_2(), 0);
  // Values reach the search.
  const float scale = 0.5f;
  const std::int32_t beam = 300, dim = 1;
  const std::uint8_t on = 1;
  EXPECT_EQ(w.set_value(0, &scale), 0);
  EXPECT_EQ(w.set_value(1, &beam), 0);
  EXPECT_EQ(w.set_value(4, &on), 0);
  const float cm = 2.9f;
  EXPECT_EQ(w.set_value(17, &cm), 0);
  EXPECT_EQ(w.search().source.score_scale, 0.5f);
  EXPECT_EQ(w.search().options().beam_width, 300.0f);
  EXPECT_TRUE(w.search().modes.realtime_give_path);
  EXPECT_EQ(w.search().modes.cm_threshold, 2.0f);
  EXPECT_EQ(w.set_value(21, &dim), 0);
  EXPECT_EQ(w.search().source.feature_dim, 1);
  const std::int32_t active = 77;
  EXPECT_EQ(w.set_value(81, &active), 0);  // passed on as a search code
  EXPECT_EQ(w.search().options().max_active, 77);
  EXPECT_EQ(w.set_value(9999, &active), 3);
  EXPECT_EQ(w.set_value(1, nullptr), 0x205);
}

TEST(DecoderWrappers, TheBuiltInWrappersSearchesRunWithItsOptions) {
  search_options o;
  o.max_active = 33;
  o.beam_width = 120.0f;
  o.max_states = 9;
  std::unique_ptr<decinvoke_decoder_base> dec;
  std::unique_ptr<network_mngr> mngr;
  ASSERT_EQ(create_decoder(nullptr, "com_manager", o, &dec, &mngr), 0);
  auto* w = dynamic_cast<decinvoke_dec1_dec*>(dec.get());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->search().options().max_active, 33);
  EXPECT_EQ(w->search().options().beam_width, 120.0f);
  EXPECT_EQ(w->search().options().max_states, 9);
  EXPECT_EQ(w->search().inst().tokens_per_node, 9);
  // A sub-module's beam (code 1) still decides the beam; the other options stay.
  const std::int32_t beam = 300;
  EXPECT_EQ(w->set_value(1, &beam), 0);
  EXPECT_EQ(w->search().options().beam_width, 300.0f);
  EXPECT_EQ(w->search().options().max_active, 33);
}

TEST(DecoderWrappers, BuiltInItemGivesTheBestPath) {
  two_phone_item item;
  decinvoke_dec1_dec w;
  const std::int32_t beam = 100000;
  ASSERT_EQ(w.set_value(1, &beam), 0);
  EXPECT_EQ(w.start(), 0x205);  // no manager yet
  ASSERT_EQ(w.set_value(10, &item.mngr), 0);
  ASSERT_EQ(w.open(), 0);
  ASSERT_EQ(w.start(), 0);
  for (auto& f : item.frames) {
    frame_record fr{f.data(), nullptr, 0};
    ASSERT_EQ(w.process_feature(&fr), 0);
  }
  EXPECT_EQ(w.stop(), 0);
  EXPECT_TRUE(w.stopped());
  std::vector<TPathLabel> path(1);
  ASSERT_EQ(w.end_search(&path), 0);
  EXPECT_EQ(names(path), (std::vector<std::string>{"a", "b"}));
  // The path is given once per start; without the give-path switch the failure is returned.
  EXPECT_NE(w.end_search(&path), 0);
  EXPECT_TRUE(path.empty());
  EXPECT_EQ(w.close(), 0);
}

TEST(DecoderWrappers, FailedFinishWithGivePathSearchesOfflineOnce) {
  two_phone_item item;
  feature_buffer<float> feats;
  ASSERT_GT(feats.set_dims(13, 3, 100), 0);
  for (auto& f : item.frames) ASSERT_EQ(feats.write(f.data(), 39 * sizeof(float)), 0);
  auto* reader = feats.reader_by_kind(feature_buffer<float>::k_frame_reader, "mfcc");
  ASSERT_NE(reader, nullptr);

  decinvoke_dec1_dec w;
  const std::int32_t beam = 100000;
  const std::uint8_t on = 1;
  ASSERT_EQ(w.set_value(1, &beam), 0);
  ASSERT_EQ(w.set_value(10, &item.mngr), 0);
  std::vector<TPathLabel> path;
  EXPECT_EQ(w.offline_search(&path, -1, -1), 0x205);  // no frame iterator
  ASSERT_EQ(w.set_value(19, reader), 0);
  ASSERT_EQ(w.set_value(4, &on), 0);
  ASSERT_EQ(w.open(), 0);
  ASSERT_EQ(w.start(), 0);
  for (auto& f : item.frames) {
    frame_record fr{f.data(), nullptr, 0};
    ASSERT_EQ(w.process_feature(&fr), 0);
  }
  ASSERT_EQ(w.end_search(&path), 0);
  const auto online = names(path);
  // A second finish fails (the network copy is gone): the offline search gives the path again
  // and the switch is cleared, so a third failure is returned.
  ASSERT_EQ(w.end_search(&path), 0);
  EXPECT_EQ(names(path), online);
  EXPECT_FALSE(w.give_path());
  EXPECT_NE(w.end_search(&path), 0);
  // The offline search leaves the iterator where it was; a range gives the frames it names.
  EXPECT_EQ(reader->frames_available(), 24u);
  ASSERT_EQ(w.offline_search(&path, -1, 18), 0);
  ASSERT_FALSE(path.empty());
  EXPECT_STREQ(path[0].label, "a");
  EXPECT_LE(path.back().end, 18);
}

TEST(DecoderWrappers, ChoiceByModelForm) {
  sres::hmm_res set;
  std::unique_ptr<decinvoke_decoder_base> dec;
  std::unique_ptr<network_mngr> mngr;
  set.SetModelForm(4);
  EXPECT_EQ(create_decoder(&set, "com_manager", search_options{}, &dec, &mngr), 0);
  EXPECT_NE(dynamic_cast<decinvoke_wfst_dec*>(dec.get()), nullptr);
  EXPECT_EQ(mngr, nullptr);
  set.SetModelForm(3);
  EXPECT_EQ(create_decoder(&set, "com_manager", search_options{}, &dec, &mngr), 0);
  EXPECT_NE(dynamic_cast<decinvoke_dec1_dec*>(dec.get()), nullptr);
  EXPECT_NE(mngr, nullptr);
  mngr.reset();
  dec.reset();
  EXPECT_EQ(create_decoder(&set, "", search_options{}, &dec, &mngr), 52);
  EXPECT_NE(dynamic_cast<decinvoke_dec1_dec*>(dec.get()), nullptr);  // the wrapper stays
  EXPECT_EQ(mngr, nullptr);
  EXPECT_EQ(create_decoder(&set, "eot_manager", search_options{}, &dec, &mngr), 0);
  EXPECT_NE(dynamic_cast<network_mngr_eot*>(mngr.get()), nullptr);
}


TEST(DecoderWrappers, SearchRangeOnAFreshSearch) {
  two_phone_item item;
  feature_buffer<float> feats;
  ASSERT_GT(feats.set_dims(13, 3, 100), 0);
  for (auto& f : item.frames) ASSERT_EQ(feats.write(f.data(), 39 * sizeof(float)), 0);
  auto* reader = feats.reader_by_kind(feature_buffer<float>::k_frame_reader, "mfcc");
  decinvoke_dec1_dec w;
  const std::int32_t beam = 100000;
  ASSERT_EQ(w.set_value(1, &beam), 0);
  ASSERT_EQ(w.set_value(10, &item.mngr), 0);
  std::vector<TPathLabel> path;
  EXPECT_EQ(w.search_range(0, 24, &path, 0), 0x205);  // no frame reader
  EXPECT_EQ(w.calc_label_score(const_cast<char*>("a"), nullptr, 0, 5, 0), LZ);
  ASSERT_EQ(w.set_value(19, reader), 0);
  ASSERT_EQ(w.search_range(0, -1, &path, 0), 0);
  EXPECT_EQ(names(path), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(path.back().end, 24);
  // The end node not reached: the best active node's path, no further than the range.
  ASSERT_EQ(w.search_range(0, 14, &path, 0), 0);
  ASSERT_FALSE(path.empty());
  EXPECT_STREQ(path[0].label, "a");
  EXPECT_LE(path.back().end, 14);
  EXPECT_EQ(reader->frames_available(), 24u);
  EXPECT_EQ(w.calc_label_score(nullptr, nullptr, 0, 5, 0), LZ);

  // Every branch over a record's frames; too few frames for three emitting states score nothing.
  TPathLabel rec;
  rec.start = 10;
  rec.end = 20;
  ASSERT_EQ(w.restrict_rec(&rec, &path, 0), 0);
  EXPECT_EQ(names(path), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(path[0].start, 10);
  EXPECT_EQ(path[0].end, 20);
  EXPECT_GT(path[1].total_likelihood, path[0].total_likelihood);  // the frames are b's
  rec.end = 12;
  ASSERT_EQ(w.restrict_rec(&rec, &path, 0), 0);
  EXPECT_TRUE(path.empty());
  EXPECT_EQ(reader->frames_available(), 24u);
}


TEST(DecoderWrappers, RecognitionLabelsContextNames) {
  decinvoke_dec1_dec w;
  std::vector<std::vector<TPathLabel>> out;
  EXPECT_EQ(w.get_rec_labal(nullptr, &out, 0, "a", "b"), 0);  // no labels: nothing to do
  auto* labels = reinterpret_cast<paper_info_mgr_i*>(&w);    // never read: the checks come first
  // Without a frame reader nothing is built, but the names are taken.
  EXPECT_EQ(w.get_rec_labal(labels, &out, 0, "x", "y"), 0x205);
  EXPECT_STREQ(w.error_param().prev_name, "x");
  EXPECT_STREQ(w.error_param().next_name, "y");
  EXPECT_EQ(w.get_rec_labal(labels, &out, 0, "0123456789abcdef", nullptr), 6);  // 16 bytes: nothing copied
  EXPECT_STREQ(w.error_param().prev_name, "x");
  EXPECT_STREQ(w.error_param().next_name, "y");
  // Fifteen bytes fit; a null name reads as "sil".
  EXPECT_EQ(w.get_rec_labal(labels, &out, 0, "0123456789abcde", nullptr), 0x205);
  EXPECT_STREQ(w.error_param().prev_name, "0123456789abcde");
  EXPECT_STREQ(w.error_param().next_name, "sil");
}

}  // namespace
