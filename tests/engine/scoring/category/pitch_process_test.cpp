// Pitch tracks and the cadence comparison: the normalisation, the warping cost, the word units and
// the cadence value of a student reading against a standard one.
#include "engine/scoring/category/pitch_process.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/paper_info_mgr.h"

namespace {

using scorecalc::frame_matrix;

frame_matrix column(const std::vector<double>& v) {
  frame_matrix m;
  m.create(static_cast<int>(v.size()), 1);
  for (std::size_t i = 0; i < v.size(); ++i) m.row(static_cast<int>(i))[0] = v[i];
  return m;
}

TEST(PitchNorm, VoicedFramesIntoHalfRange) {
  float v[] = {0, 200, 1000, 300};  // 1000 is quartered; mean 250
  ASSERT_EQ(scorecalc::pitch_norm_linear(v, 4), 0);
  EXPECT_FLOAT_EQ(v[0], 0.0f);
  EXPECT_FLOAT_EQ(v[1], -0.5f);
  EXPECT_FLOAT_EQ(v[2], 0.0f);  // equal to the mean: 0, so unvoiced from here on
  EXPECT_FLOAT_EQ(v[3], 0.5f);
  EXPECT_EQ(scorecalc::pitch_norm_linear(v, 0), static_cast<int>(0x80000000u));
  float flat[] = {0, 120, 120};  // no range: the voiced frames are left at 0
  ASSERT_EQ(scorecalc::pitch_norm_linear(flat, 3), 0);
  EXPECT_FLOAT_EQ(flat[1], 0.0f);
}

TEST(Dtw, WarpingCost) {
  struct row {
    const char* what;
    std::vector<double> a, b;
    double w;
    int rc;
    double cost;
  } rows[] = {
      {"identical", {1, 2, 3}, {1, 2, 3}, -1, 0, 0.0},
      {"a stretched copy warps for free", {0, 1}, {0, 0, 1, 1}, -1, 0, 0.0},
      {"one frame apart by 2", {0}, {2}, -1, 0, 2.0},
      {"the cheapest path, not the diagonal", {0, 5, 0}, {0, 0}, -1, 0, 5.0},
      {"a window that forbids the corner", {0}, {0, 0, 0, 0, 0}, 0.9, 1501, 0.0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    double cost = -1;
    EXPECT_EQ(scorecalc::dtw(column(r.a), column(r.b), r.w, &cost), r.rc);
    if (r.rc == 0) EXPECT_DOUBLE_EQ(cost, r.cost);
  }
  frame_matrix two;
  two.create(2, 2);
  double cost = 0;
  EXPECT_EQ(scorecalc::dtw(column({1, 2}), two, -1, &cost), 1002);
}

// A paper of one sentence of words; word i spans frames [10i, 10i + 10) with one vowel "ah" at
// [10i + 2, 10i + 8) (none for a word without vowel), its pitch text one value per frame.
struct reading {
  struct word {
    std::vector<float> pitch;
    std::int32_t dp = 0;
    bool vowel = true;
  };
  explicit reading(const std::vector<word>& words) {
    DOMElement* r = nullptr;
    paper.create_root("rec", &r, &heap);
    DOMElement* s = paper.create_child(r, -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1);
    put(s, "beg_pos", 0);
    put(s, "end_pos", static_cast<std::int32_t>(10 * words.size()));
    for (std::size_t i = 0; i < words.size(); ++i) {
      const std::int32_t b = static_cast<std::int32_t>(10 * i);
      DOMElement* w = paper.create_child(s, -1, "word", paper_info_mgr_i::kind_paper, 1, 1);
      put(w, "beg_pos", b);
      put(w, "end_pos", b + 10);
      put(w, "dp_message", words[i].dp);
      put(w, "pitch_beg", b);
      put(w, "pitch_end", b + 10);
      std::string text;
      for (float v : words[i].pitch) text += std::to_string(v) + " ";
      put_private_attr_text(&heap, w, "pitch", text.c_str());
      put_private_attr_text(&heap, w, "content", ("w" + std::to_string(i)).c_str());
      DOMElement* c = paper.create_child(w, -1, "phone", paper_info_mgr_i::kind_paper, 1, 1);
      put_private_attr_text(&heap, c, "content", words[i].vowel ? "ah" : "t");
      put(c, "beg_pos", b + 2);
      put(c, "end_pos", b + 8);
      put(c, "phone_dp_message", 0);
    }
  }
  void put(DOMElement* n, const char* name, std::int32_t v) { put_private_value(&heap, n, name, v, 1); }
  template <class P>
  std::unique_ptr<P> track() {
    auto p = std::make_unique<P>();
    EXPECT_EQ(p->set_pitch(&paper), 0);
    EXPECT_EQ(p->pre_process(), 0);
    EXPECT_EQ(p->set_bound(&paper), 0);
    return p;
  }

  heap_mgr heap;
  paper_info_mgr paper;
};

std::vector<float> rising(float base) {
  std::vector<float> v;
  for (int k = 0; k < 10; ++k) v.push_back(base + 8.0f * k);
  return v;
}

float cadence(const std::vector<reading::word>& standard, const std::vector<reading::word>& student, int* rc = nullptr) {
  reading s(standard), u(student);
  auto sp = s.track<scorecalc::StdPitchProc>();
  auto up = u.track<scorecalc::UserPitchProc>();
  scorecalc::imitate_scores rec;
  rec.std_pitch_info_ = sp.get();
  rec.user_pitch_info_ = up.get();
  const int r = scorecalc::calc_cadence_score(&u.paper, &rec);
  if (rc) *rc = r;
  return rec.r[1];
}

TEST(PitchTrack, FramesUnitsAndBounds) {
  reading r({{rising(100)}, {rising(200), 32}, {rising(150), 0, false}});
  scorecalc::UserPitchProc p;
  ASSERT_EQ(p.set_pitch(&r.paper), 0);
  ASSERT_EQ(p.count(), 30u);
  EXPECT_FLOAT_EQ(p.pitch()[1], 108.0f);
  EXPECT_FLOAT_EQ(p.pitch()[29], 222.0f);
  ASSERT_EQ(p.set_bound(&r.paper), 0);
  // The word with dp_message 32 is no unit; the word without vowel spans nothing.
  ASSERT_EQ(p.units().size(), 2u);
  EXPECT_EQ(p.units()[0].content, "w0");
  ASSERT_EQ(p.units()[0].children.size(), 1u);
  EXPECT_EQ(p.units()[0].children[0].beg, 2u);
  EXPECT_EQ(p.units()[0].children[0].end, 8u);
  EXPECT_EQ(p.units()[1].beg, 0u);
  EXPECT_EQ(p.units()[1].end, 0u);
  scorecalc::UserPitchProc empty;
  EXPECT_EQ(empty.pre_process(), static_cast<int>(0x80000000u));

  // A paper claiming a track beyond the bound is refused, not allocated.
  DOMElement* s = r.paper.get_descendant(r.paper.get_root(), -1, "sentence", 0);
  r.put(s, "end_pos", static_cast<std::int32_t>(scorecalc::k_max_frames + 1));
  scorecalc::UserPitchProc huge;
  EXPECT_EQ(huge.set_pitch(&r.paper), 40);
  EXPECT_EQ(huge.count(), 0u);
  EXPECT_EQ(huge.pre_process(), static_cast<int>(0x80000000u));
}

TEST(Cadence, StudentAgainstStandard) {
  const std::vector<reading::word> standard{{rising(100)}, {rising(160)}, {rising(120)}, {rising(180)}};
  // The same reading: every distance 0, the full 5.
  EXPECT_NEAR(cadence(standard, standard), 5.0f, 1e-5);
  // One word read flat: lower; the last word weighs double (h = 1 for four words), so a flat last
  // word costs more than a flat first word.
  std::vector<reading::word> first_flat = standard, last_flat = standard;
  first_flat[0].pitch.assign(10, 140.0f);
  last_flat[3].pitch.assign(10, 140.0f);
  const float first = cadence(standard, first_flat), last = cadence(standard, last_flat);
  EXPECT_LT(first, 5.0f);
  EXPECT_LT(last, first);
  // A skipped student word (dp_message 32) still counts in B, halving its share of the duration.
  std::vector<reading::word> skipped = standard;
  skipped[3].dp = 32;
  EXPECT_NEAR(cadence(standard, skipped), (1.0f - 10.0f / 80.0f) * 5.0f, 1e-4);
  // Fewer standard words than student words fails.
  int rc = 0;
  cadence({standard[0]}, standard, &rc);
  EXPECT_EQ(rc, static_cast<int>(0x80000000u));
  scorecalc::imitate_scores none;
  EXPECT_EQ(scorecalc::calc_cadence_score(nullptr, &none), static_cast<int>(0x80000000u));
}

}  // namespace
