// The rejection scores: the state score of a frame (log-added components, the per-stream form of
// dimension 1), the resources and their refusals, and one list of scores per frame however the
// frames arrive.
#include "engine/decode/submods/rej.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/data/feature_buffer.h"
#include "engine/data/heap/element_heap.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_world.h"
#include "engine/decode/search/search_score.h"
#include "tests/engine/decode/search/testutil/small_search.h"
#include "engine/framework/getters.h"
#include "engine/res/acoustic/hmm_res.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/list_res.h"
#include "tests/engine/res/testutil/res_files.h"
#include "tools/fake_res_pack/fake_res_pack.h"

namespace {

using small_search::model_set;

std::vector<float> rej_level(float v) { return std::vector<float>(39, v); }

// A set that answers models by centre name in silence context, of a chosen model form.
struct garbage_set : sres::hmm_res {
  std::uint32_t form = 3;
  std::map<std::string, sres::hmm_def*> by_centre;
  std::uint32_t GetModelForm() override { return form; }
  sres::hmm_def* GetHMMByPhoneNames(const char* left, const char* centre, const char* right) override {
    if (std::strcmp(left, "sil") != 0 || std::strcmp(right, "sil") != 0) return nullptr;
    const auto it = by_centre.find(centre);
    return it == by_centre.end() ? nullptr : it->second;
  }
};

// The record of one item: the configuration's rejection resources, a package holding them, and
// frames of 39 values (frame f has every value f) in the MFCC buffer.
struct rej_world {
  decinvoke_test::world w;
  decinvoke::submod_data d;
  fake_res::pack pack{"en"};
  fake_res::pack_mngr mngr{&pack};
  void* kept = nullptr;
  model_set models;
  garbage_set set;
  sres::err_list_res list;
  sres::dict_res dict;
  feature_buffer<float> frames;
  decinvoke::rej m;

  explicit rej_world(const std::string& list_lines = "y|sil|aa\n") {
    kept = *pexa::get_res_pack_mngr();
    *pexa::get_res_pack_mngr() = static_cast<sres::SRes_Pack_Mngr*>(&mngr);
    // y's first state sits at 0, sil's at 10, aa's at 20 (one Gaussian, unit variances).
    set.by_centre["y"] = models.add("y", 5, {rej_level(0.0f)}, std::log(0.5f), std::log(0.5f));
    set.by_centre["sil"] = models.add("sil", 5, {rej_level(10.0f)}, std::log(0.5f), std::log(0.5f));
    set.by_centre["aa"] = models.add("aa", 5, {rej_level(20.0f)}, std::log(0.5f), std::log(0.5f));
    EXPECT_EQ(sres::test::load_text_lines(&list, "error_list_rej", list_lines), 0);
    pack.resources["hmm_rej"] = &set;
    pack.resources["error_list_rej"] = &list;
    configure("hmm_rej", "", "error_list_rej");
    frames.set_dims(13, 3, 6000);
  }
  ~rej_world() { *pexa::get_res_pack_mngr() = kept; }

  void configure(const std::string& hmm, const std::string& dict_name, const std::string& list_name) {
    w.set("sub_module\\res", "hmm_res_rej", hmm);
    w.set("sub_module\\res", "hmm_dict_rej", dict_name);
    w.set("sub_module\\res", "error_list_rej", list_name);
    EXPECT_EQ(w.load(), 0);
    d.set_refs(w.refs());
    d.mfcc_buf_ = &frames;
  }
  // The sub-module on this record through init and first_run: first_run's code.
  int start() {
    m.set_submod_data(&d);
    EXPECT_EQ(m.init(), 0);
    return m.first_run(0);
  }
  void add_frames(int from, int to) {
    for (int f = from; f < to; ++f) {
      const std::vector<float> v = rej_level(static_cast<float>(f));
      frames.write(v.data(), static_cast<std::uint32_t>(v.size() * sizeof(float)));
    }
  }
};

// A frame of value v scored on a unit Gaussian at mean m: -0.5 (gconst 1 + 39 (v - m)^2).
float rej_expected(float v, float m) { return -0.5f * (1.0f + 39.0f * (v - m) * (v - m)); }

TEST(RejStateScore, ComponentsAreLogAddedAndAStateWithoutThemIsLogZero) {
  model_set m;
  const sres::hmm_def* one = m.add("one", 3, {rej_level(1.0f)}, -0.1f, -2.3f, {2.0f});
  alignas(16) float frame[40] = {};
  for (int i = 0; i < 39; ++i) frame[i] = 3.0f;
  const float* streams[3] = {frame, frame + 13, frame + 26};
  // term 0, gconst 2, distance 39 x 4.
  EXPECT_FLOAT_EQ(decinvoke::rej::state_score(one->states[0], streams, 13), -0.5f * (2.0f + 156.0f));
  // Two equal components: one more ln 2 through the table.
  sres::hmm_state two = *one->states[0];
  sres::hmm_mix* mixes[2] = {one->states[0]->mixes[0], one->states[0]->mixes[0]};
  two.mix_count = 2;
  two.mixes = mixes;
  EXPECT_FLOAT_EQ(decinvoke::rej::state_score(&two, streams, 13), log_add(-79.0f, -79.0f));
  sres::hmm_state none = *one->states[0];
  none.mix_count = 0;
  EXPECT_EQ(decinvoke::rej::state_score(&none, streams, 13), -10000000000.0f);
  EXPECT_EQ(decinvoke::rej::state_score(nullptr, streams, 13), -10000000000.0f);
  // Dimension 1: one value per stream against mean[0..2] (here 1, 1, 1).
  const float a = 2.0f, b = 4.0f, c = 1.0f;
  const float* single[3] = {&a, &b, &c};
  EXPECT_FLOAT_EQ(decinvoke::rej::state_score(one->states[0], single, 1), -0.5f * (2.0f + 1.0f + 9.0f + 0.0f));
}

TEST(RejResources, SettingsAndResourcesOverTheTableOfCases) {
  struct row {
    const char* what;
    std::string hmm, dict, list;
    std::uint32_t form;
    int code;
  } rows[] = {
      {"a form-3 set needs no dictionary", "hmm_rej", "", "error_list_rej", 3, 0},
      {"no set named", "", "", "error_list_rej", 3, 52},
      {"the set is not there", "hmm_other", "", "error_list_rej", 3, 1281},
      {"another form needs its dictionary", "hmm_rej", "", "error_list_rej", 2, 52},
      {"the dictionary is not there", "hmm_rej", "dict_other", "error_list_rej", 2, 1281},
      {"another form with its dictionary", "hmm_rej", "dict_rej", "error_list_rej", 2, 0},
      {"no list named", "hmm_rej", "", "", 3, 52},
      {"the list is not there", "hmm_rej", "", "list_other", 3, 1281},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    rej_world t;
    t.pack.resources["dict_rej"] = &t.dict;
    t.set.form = r.form;
    t.configure(r.hmm, r.dict, r.list);
    EXPECT_EQ(t.start(), r.code);
    EXPECT_EQ(t.m.reference() != nullptr, r.code == 0);
  }
}

TEST(RejResources, AMissingReferenceModelOrEntryIsRefusedAtLoading) {
  {
    rej_world t("aa|sil\n");  // no entry for "y"
    EXPECT_EQ(t.start(), 1281);
    t.add_frames(0, 3);
    EXPECT_EQ(t.m.run(0), 0);
    EXPECT_TRUE(t.d.rej_lists.empty());
  }
  rej_world t;
  t.set.by_centre.erase("y");
  EXPECT_EQ(t.start(), 1281);
}

TEST(RejFrames, OneListPerFrameInOrderAcrossRuns) {
  rej_world t;
  ASSERT_EQ(t.start(), 0);
  EXPECT_EQ(t.m.run(0), 0);  // nothing yet
  EXPECT_TRUE(t.d.rej_lists.empty());
  t.add_frames(0, 2);
  EXPECT_EQ(t.m.run(0), 0);
  t.add_frames(2, 5);
  EXPECT_EQ(t.m.run(0), 0);
  EXPECT_EQ(t.m.run(0), 0);  // no new frame: nothing scored
  t.add_frames(5, 6);
  EXPECT_EQ(t.m.final_run(0), 0);  // the last frames too
  ASSERT_EQ(t.d.rej_lists.size(), 6u);
  EXPECT_EQ(t.m.frame_cursor(), 6);
  for (int f = 0; f < 6; ++f) {
    SCOPED_TRACE(f);
    const std::vector<float>& l = t.d.rej_lists[static_cast<std::size_t>(f)];
    ASSERT_EQ(l.size(), 3u);  // the reference, then "sil" and "aa"
    EXPECT_FLOAT_EQ(l[0], rej_expected(static_cast<float>(f), 0.0f));
    EXPECT_FLOAT_EQ(l[1], rej_expected(static_cast<float>(f), 10.0f));
    EXPECT_FLOAT_EQ(l[2], rej_expected(static_cast<float>(f), 20.0f));
  }
  // The next item starts at its first frame, with the same resources.
  t.m.clear();
  t.d.rej_lists.clear();
  ASSERT_EQ(t.m.first_run(0), 0);
  EXPECT_EQ(t.m.run(0), 0);
  EXPECT_EQ(t.d.rej_lists.size(), 6u);
}

TEST(RejFrames, AnEntryWithoutAlternativesGivesOneScoreAFrame) {
  rej_world t("y\n");
  ASSERT_EQ(t.start(), 0);
  t.add_frames(0, 4);
  EXPECT_EQ(t.m.run(0), 0);
  ASSERT_EQ(t.d.rej_lists.size(), 4u);
  for (const std::vector<float>& l : t.d.rej_lists) EXPECT_EQ(l.size(), 1u);
  // An alternative the set lacks keeps its place in the list with log zero.
  rej_world u("y|ih|aa\n");
  ASSERT_EQ(u.start(), 0);
  u.add_frames(0, 1);
  EXPECT_EQ(u.m.run(0), 0);
  ASSERT_EQ(u.d.rej_lists.size(), 1u);
  EXPECT_EQ(u.d.rej_lists[0], (std::vector<float>{rej_expected(0, 0), -10000000000.0f, rej_expected(0, 20)}));
}

}  // namespace
